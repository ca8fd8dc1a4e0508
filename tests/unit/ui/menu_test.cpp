#include "ui/menu.h"

#include <gtest/gtest.h>

#include "support/scripted_terminal.h"
#include "ui/background.h"

namespace inkpeek::ui {
namespace {

using namespace inkpeek::testing;

MenuSpec MakeMenu(int count) {
  MenuSpec m = InitMenu();
  m.title = "Title";
  for (int i = 0; i < count; ++i) m.items[i] = "  Item " + std::to_string(i + 1);
  m.itemCount = count;
  return m;
}

// The item under the bar on the screen as last presented, by its colours, or 0.
int BarItem(const Screen& s, const MenuSpec& m) {
  // The added space keeps "Item 1" from matching inside "Item 10". A column of 0 from FindOnRow
  // counts as not found, and the colour of the item's first cell decides whether the bar is on it.
  for (int y = 1; y <= 25; ++y)
    for (int i = 1; i <= m.itemCount; ++i)
      if (FindOnRow(s, y, m.items[i - 1].str() + " ") &&
          s.At(FindOnRow(s, y, m.items[i - 1].str() + " "), y).attr == Attr(15, 4))
        return i;
  return 0;
}

TEST(Menu, PrefixesByItemCount) {
  EXPECT_EQ(MenuPrefix(9, 9), "9");
  EXPECT_EQ(MenuPrefix(10, 1), "F1");
  EXPECT_EQ(MenuPrefix(10, 10), "F10");
  EXPECT_EQ(MenuPrefix(12, 1), "A");
  EXPECT_EQ(MenuPrefix(12, 12), "L");
  EXPECT_EQ(MenuPrefix(26, 26), "Z");
}

TEST(Menu, MovementKeysWrapAndPrefixKeysChooseAtOnce) {
  struct Case {
    int count;
    int start;
    std::vector<Key> keys;
    int chosen;
    MenuEnd end;
  };
  const Case cases[] = {
      {12, 1, {kUp, kEnter}, 12, MenuEnd::kChosen},
      {12, 12, {kDown, kEnter}, 1, MenuEnd::kChosen},
      {12, 5, {kLeft, kLeft, kRight, kEnter}, 4, MenuEnd::kChosen},
      {12, 5, {Key{' ', 0}, kEnter}, 6, MenuEnd::kChosen},
      {12, 5, {kEnd, kEnter}, 12, MenuEnd::kChosen},
      {12, 5, {kHome, kEnter}, 1, MenuEnd::kChosen},
      {12, 1, {Key{'c', 0}}, 3, MenuEnd::kChosen},
      {12, 1, {Key{'L', 0}}, 12, MenuEnd::kChosen},
      {12, 1, {Key{'m', 0}, Key{'1', 0}, kEnter}, 1, MenuEnd::kChosen},  // unknown keys are ignored
      {9, 1, {Key{'7', 0}}, 7, MenuEnd::kChosen},
      {9, 1, {Key{'a', 0}, kEnter}, 1, MenuEnd::kChosen},
      {10, 1, {F(10)}, 10, MenuEnd::kChosen},
      {10, 1, {Key{'1', 0}, kEnter}, 1, MenuEnd::kChosen},
      {12, 3, {kEsc}, 3, MenuEnd::kEsc},
      // A menu of no items ends at once as after Esc.
      {0, 4, {}, 4, MenuEnd::kEsc},
  };
  for (const Case& c : cases) {
    ScriptedTerminal term(c.keys);
    Kit kit(term);
    MenuSpec m = MakeMenu(c.count);
    const MenuPick pick = ShowMenu(kit, m, true, c.start);
    EXPECT_EQ(pick.item, c.chosen) << "count " << c.count << " start " << c.start;
    EXPECT_EQ(pick.end, c.end);
    EXPECT_EQ(term.KeysLeft(), 0u);
  }
}

TEST(Menu, EscWithoutAllowEscMovesTheBarToTheLastItem) {
  ScriptedTerminal term({kEsc, kEnter});
  Kit kit(term);
  MenuSpec m = MakeMenu(12);
  m.AllowEsc = false;
  int barAtSecondKey = 0;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 1) barAtSecondKey = BarItem(s, m);
  };
  const MenuPick pick = ShowMenu(kit, m, true, 2);
  EXPECT_EQ(barAtSecondKey, 12);
  EXPECT_EQ(pick.item, 12);
  EXPECT_EQ(pick.end, MenuEnd::kChosen);
}

TEST(Menu, TransientRestoresTheScreen) {
  ScriptedTerminal term({kEnter});
  Kit kit(term);
  PaintBackground(kit);
  const Screen before = kit.screen;
  MenuSpec m = MakeMenu(3);
  ShowMenu(kit, m, true, 1);
  EXPECT_NE(RowText(term.last, 12), RowText(before, 12));  // it was drawn
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(RowText(kit.screen, y), RowText(before, y));
  EXPECT_EQ(kit.SavedWindows(), 0);
}

}  // namespace
}  // namespace inkpeek::ui
