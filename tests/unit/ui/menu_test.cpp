/*
 * Checks how a menu labels its items, moves its bar, reports a choice and cleans up after itself.
 * Scripted keys feed ShowMenu, which takes the starting item in choice and hands back the chosen
 * one there, with code 0 for a choice and 1 for an Esc that leaves the menu.
 */
#include "ui/menu.h"

#include <gtest/gtest.h>

#include "support/scripted_terminal.h"
#include "ui/background.h"

namespace inkpeek::ui {
namespace {

using namespace inkpeek::testing;

MenuSpec MakeMenu(int count) {
  MenuSpec m;
  InitMenu(m);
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
    int code;
  };
  // Rows without kEnter show that a prefix key chooses by itself, in either letter case. Which
  // keys count depends on the number of items: '7' works with nine, but '1' is ignored with ten,
  // where the prefixes are F1 to F10.
  const Case cases[] = {
      {12, 1, {kUp, kEnter}, 12, 0},
      {12, 12, {kDown, kEnter}, 1, 0},
      {12, 5, {kLeft, kLeft, kRight, kEnter}, 4, 0},
      {12, 5, {Key{' ', 0}, kEnter}, 6, 0},
      {12, 5, {kEnd, kEnter}, 12, 0},
      {12, 5, {kHome, kEnter}, 1, 0},
      {12, 1, {Key{'c', 0}}, 3, 0},
      {12, 1, {Key{'L', 0}}, 12, 0},
      {12, 1, {Key{'m', 0}, Key{'1', 0}, kEnter}, 1, 0},  // unknown keys are ignored
      {9, 1, {Key{'7', 0}}, 7, 0},
      {9, 1, {Key{'a', 0}, kEnter}, 1, 0},
      {10, 1, {F(10)}, 10, 0},
      {10, 1, {Key{'1', 0}, kEnter}, 1, 0},
      {12, 3, {kEsc}, 3, 1},
  };
  for (const Case& c : cases) {
    ScriptedTerminal term(c.keys);
    Kit kit(term);
    MenuSpec m = MakeMenu(c.count);
    int choice = c.start, code = -1;
    ShowMenu(kit, m, true, choice, code);
    EXPECT_EQ(choice, c.chosen) << "count " << c.count << " start " << c.start;
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(term.KeysLeft(), 0u);
  }
}

TEST(Menu, EscWithoutAllowEscMovesTheBarToTheLastItem) {
  ScriptedTerminal term({kEsc, kEnter});
  Kit kit(term);
  MenuSpec m = MakeMenu(12);
  m.AllowEsc = false;
  int choice = 2, code = -1;
  int barAtSecondKey = 0;
  // Keys are numbered from 0, so at i == 1 Esc has been handled and Enter has not, which catches
  // the bar where Esc put it.
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 1) barAtSecondKey = BarItem(s, m);
  };
  ShowMenu(kit, m, true, choice, code);
  EXPECT_EQ(barAtSecondKey, 12);
  EXPECT_EQ(choice, 12);
  EXPECT_EQ(code, 0);
}

TEST(Menu, TransientRestoresTheScreen) {
  ScriptedTerminal term({kEnter});
  Kit kit(term);
  PaintBackground(kit);
  const Screen before = kit.screen;
  MenuSpec m = MakeMenu(3);
  int choice = 1, code = 0;
  ShowMenu(kit, m, true, choice, code);
  // kit.screen is already restored here, so only term.last can show that the menu was ever drawn;
  // without this check, a menu that drew nothing would pass.
  EXPECT_NE(RowText(term.last, 12), RowText(before, 12));  // it was drawn
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(RowText(kit.screen, y), RowText(before, y));
  EXPECT_EQ(kit.SavedWindows(), 0);
}

}  // namespace
}  // namespace inkpeek::ui
