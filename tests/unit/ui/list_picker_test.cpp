#include "ui/list_picker.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/scripted_terminal.h"

namespace inkpeek::ui {
namespace {

using inkpeek::Key;
using testing::F;
using testing::kDown;
using testing::kEnd;
using testing::kEnter;
using testing::kEsc;
using testing::kHome;
using testing::kPgDn;
using testing::kPgUp;
using testing::kUp;
using testing::RowText;
using testing::ScreenDump;
using testing::ScriptedTerminal;

constexpr std::uint8_t kBarAttr = Attr(15, 4);
constexpr std::uint8_t kItemAttr = Attr(7, 1);
constexpr std::uint8_t kBoxAttr = Attr(14, 1);

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; ++i) items.push_back("Item " + std::to_string(i));
  return items;
}

// The options the roster uses: 15 rows from row 2, marks 26 and blank.
ListOptions RosterLike() {
  ListOptions o;
  o.rows = 15;
  o.topRow = 2;
  o.leftMark = 26;
  o.rightMark = ' ';
  return o;
}

// Rows of the screen whose cells in columns x1..x2 are all in the bar's colours.
std::vector<int> BarRows(const Screen& s, int x1, int x2) {
  std::vector<int> rows;
  for (int y = 1; y <= kScreenRows; ++y)
    if (testing::RowHasAttr(s, y, x1, x2, kBarAttr)) rows.push_back(y);
  return rows;
}

TEST(ListPickerTest, CentredBoxAsWideAsTheLongestItem) {
  // "Bravo Twelve" is cut to 9 by the item length, so the box fits 9 characters and two marks.
  const std::vector<std::string> items{"Alpha", "Bravo Twelve", "Charlie"};
  ScriptedTerminal term({kDown, kEnter});
  Kit kit(term);
  ListOptions options;
  options.leftMark = '>';
  options.rightMark = '<';
  Screen atFirstKey;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 0) atFirstKey = s;
  };
  const ListPick pick = PickFromList(kit, options, items, 9, 3);

  // Width 9 + 2 marks + 2 frame = 13 columns: 34..46; 3 rows + frame = 5 rows, centred: 11..15.
  const Screen& s = atFirstKey;
  EXPECT_EQ(s.At(34, 11).ch, 218) << ScreenDump(s);
  EXPECT_EQ(s.At(46, 11).ch, 191);
  EXPECT_EQ(s.At(34, 15).ch, 192);
  EXPECT_EQ(s.At(46, 15).ch, 217);
  EXPECT_EQ(s.At(40, 11).ch, 196);
  EXPECT_EQ(s.At(34, 13).ch, 179);
  EXPECT_EQ(s.At(33, 12).ch, ' ');  // nothing drawn outside the box
  EXPECT_EQ(s.At(47, 12).ch, ' ');
  EXPECT_TRUE(testing::RowHasAttr(s, 11, 34, 46, kBoxAttr));
  EXPECT_TRUE(testing::RowHasAttr(s, 15, 34, 46, kBoxAttr));
  EXPECT_EQ(s.At(46, 13).attr, kBoxAttr);

  EXPECT_EQ(RowText(s, 12, 35, 45), ">Alpha    <");
  EXPECT_TRUE(testing::RowHasAttr(s, 12, 35, 45, kBarAttr));
  EXPECT_EQ(RowText(s, 13, 35, 45), " Bravo Twe ");
  EXPECT_TRUE(testing::RowHasAttr(s, 13, 35, 45, kItemAttr));
  EXPECT_EQ(RowText(s, 14, 35, 45), " Charlie   ");

  // After Down the bar and its marks have moved; the box stays after the picker returns.
  EXPECT_EQ(RowText(term.last, 12, 35, 45), " Alpha     ");
  EXPECT_EQ(RowText(term.last, 13, 35, 45), ">Bravo Twe<");
  EXPECT_EQ(BarRows(term.last, 35, 45), std::vector<int>{13});
  EXPECT_EQ(kit.screen.At(34, 11).ch, 218);
  EXPECT_EQ(pick.end, ListEnd::kEnter);
  EXPECT_EQ(pick.place.current, 2);
}

TEST(ListPickerTest, TopRowAndRowsPlaceALongList) {
  const auto items = Numbered(40);
  ScriptedTerminal term({kEnter});
  Kit kit(term);
  PickFromList(kit, RosterLike(), items, 60, 40);
  const Screen& s = term.last;
  // "Item 40" is 7 wide: box of 11 columns (35..45), rows 2..18 with 15 item rows.
  EXPECT_EQ(s.At(35, 2).ch, 218) << ScreenDump(s);
  EXPECT_EQ(s.At(45, 18).ch, 217);
  EXPECT_EQ(RowText(s, 3, 36, 44), "\x1aItem 1  ");
  EXPECT_EQ(RowText(s, 17, 36, 44), " Item 15 ");
  EXPECT_EQ(s.At(45, 17).ch, 179);
  EXPECT_EQ(s.At(40, 19).ch, ' ');
}

struct MoveCase {
  const char* name;
  int count;
  std::vector<Key> keys;  // before Enter
  int current;
  int top;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

// `first`, then `n` times `key`.
std::vector<Key> Then(std::vector<Key> first, int n, Key key) {
  first.insert(first.end(), static_cast<std::size_t>(n), key);
  return first;
}

class ListMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ListMoveTest, BarEndsWhereTheKeysTakeItAndStaysShown) {
  const MoveCase& c = GetParam();
  std::vector<Key> keys = c.keys;
  keys.push_back(kEnter);
  ScriptedTerminal term(keys);
  Kit kit(term);
  ListOptions options = RosterLike();
  const auto items = Numbered(c.count);
  // At every key the bar is exactly one row inside the box and shows the item under it, which
  // the hook is told.
  options.keyHook = [&](Key&, int current) {
    const Screen& s = term.last;
    const std::vector<int> rows = BarRows(s, 37, 44);
    EXPECT_EQ(rows.size(), 1u) << ScreenDump(s);
    if (rows.size() != 1u) return ListAction::kGoOn;
    const std::string item = "Item " + std::to_string(current) + " ";
    EXPECT_NE(RowText(s, rows[0], 36, 45).find(item), std::string::npos) << ScreenDump(s);
    return ListAction::kGoOn;
  };
  const ListPick pick = PickFromList(kit, options, items, 60, c.count);
  EXPECT_EQ(pick.place, (ListPlace{c.current, c.top}));
  // The first item shown is on the box's first row.
  EXPECT_NE(RowText(term.last, 3, 36, 45).find("Item " + std::to_string(c.top) + " "),
            std::string::npos)
      << ScreenDump(term.last);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ListMoveTest,
    ::testing::Values(MoveCase{"UpWrapsWhenAllFit", 3, {kUp}, 3, 1},
                      MoveCase{"DownWrapsWhenAllFit", 3, {kDown, kDown, kDown}, 1, 1},
                      MoveCase{"FifteenStillFit", 15, {kUp}, 15, 1},
                      MoveCase{"UpStopsAtTheTopOfALongList", 20, {kUp}, 1, 1},
                      MoveCase{"DownStopsAtTheEndOfALongList", 20, {kEnd, kDown}, 20, 6},
                      MoveCase{"PgDnInAShortList", 20, {kPgDn}, 16, 6},
                      MoveCase{"DownPastTheWindow", 20, std::vector<Key>(15, kDown), 16, 2},
                      MoveCase{"PgDn", 40, {kPgDn}, 16, 16},
                      MoveCase{"PgDnTwiceStopsTheWindowAtTheEnd", 40, {kPgDn, kPgDn}, 31, 26},
                      MoveCase{"PgDnAtTheEnd", 40, {kPgDn, kPgDn, kPgDn, kPgDn}, 40, 26},
                      MoveCase{"End", 40, {kEnd}, 40, 26},
                      MoveCase{"PgUpFromTheEnd", 40, {kEnd, kPgUp}, 25, 11},
                      MoveCase{"PgUpAtTheTop", 40, {kDown, kPgUp}, 1, 1},
                      MoveCase{"Home", 40, {kEnd, kHome}, 1, 1},
                      MoveCase{"PgUpTwiceFromTheEnd", 40, {kEnd, kPgUp, kPgUp, kUp}, 9, 1},
                      MoveCase{"UpScrollsTheWindowBack", 40, Then({kEnd, kPgUp}, 15, kUp), 10, 10},
                      MoveCase{"UnknownKeysDoNothing", 5, {kDown, F(5), testing::kTab}, 2, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ListPickerTest, LetterGoesToTheNextItemWithThatFirstCapital) {
  // First capitals: none, B, A, C, none, A.
  const std::vector<std::string> items{"apple", "Berry", "bAnana", "Cherry", "avocado", "Apricot"};
  struct Case {
    std::string keys;
    int current;
  };
  const std::vector<Case> cases{
      {"a", 3},    // the lower-case key finds the capital
      {"aa", 6},   // the next one after the bar
      {"aaA", 3},  // wraps round to the first
      {"b", 2},    // "bAnana" has no capital B
      {"c", 4},   {"z", 1}, {"4", 1}, {"ca", 6},
  };
  for (const Case& c : cases) {
    ScriptedTerminal term(testing::Keys(c.keys));
    term.Add(kEnter);
    Kit kit(term);
    const ListPick pick = PickFromList(kit, {}, items, 60, static_cast<int>(items.size()));
    EXPECT_EQ(pick.place.current, c.current) << "keys " << c.keys;
  }
}

TEST(ListPickerTest, LetterJumpScrollsALongList) {
  auto items = Numbered(30);
  items[24] = "Zebra";
  ScriptedTerminal term({Key{'z', 0}, kEnter});
  Kit kit(term);
  const ListPick pick = PickFromList(kit, RosterLike(), items, 60, 30);
  EXPECT_EQ(pick.place, (ListPlace{25, 11}));
  EXPECT_EQ(RowText(term.last, 17, 37, 41), "Zebra");
}

TEST(ListPickerTest, HookSeesEveryKeyAndStopEndsTheListAtOnce) {
  ScriptedTerminal term({kDown, Key{'x', 0}, kDown, F(3), kDown, kEnter});
  Kit kit(term);
  std::vector<std::pair<Key, int>> seen;
  ListOptions options;
  options.keyHook = [&](Key& key, int current) {
    seen.emplace_back(key, current);
    return IsKey(key, keys::kF3) ? ListAction::kStop : ListAction::kGoOn;
  };
  const ListPick pick = PickFromList(kit, options, Numbered(5), 60, 5);
  const std::vector<std::pair<Key, int>> expected{
      {kDown, 1}, {Key{'x', 0}, 2}, {kDown, 2}, {F(3), 3}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(pick.end, ListEnd::kStopped);
  EXPECT_EQ(pick.place.current, 3);
  EXPECT_EQ(term.KeysLeft(), 2u);  // nothing read after F3
}

TEST(ListPickerTest, StopOnAMovingKeyEndsBeforeTheKeyActs) {
  ScriptedTerminal term({kDown, kDown, kEnter});
  Kit kit(term);
  ListOptions options;
  options.keyHook = [&](Key& key, int current) {
    return IsKey(key, keys::kDown) && current == 2 ? ListAction::kStop : ListAction::kGoOn;
  };
  const ListPick pick = PickFromList(kit, options, Numbered(5), 60, 5);
  EXPECT_EQ(pick.end, ListEnd::kStopped);
  EXPECT_EQ(pick.place.current, 2);
  EXPECT_EQ(term.KeysLeft(), 1u);
}

TEST(ListPickerTest, EnterEndsNormallyEvenWhenTheHookStops) {
  // A stop set on Enter does not cut the choice short: the item under the bar is taken.
  ScriptedTerminal term({kDown, kEnter, kEnter});
  Kit kit(term);
  ListOptions options;
  options.keyHook = [&](Key& key, int) {
    return IsKey(key, keys::kEnter) ? ListAction::kStop : ListAction::kGoOn;
  };
  const ListPick pick = PickFromList(kit, options, Numbered(5), 60, 5);
  EXPECT_EQ(pick.end, ListEnd::kStopped);
  EXPECT_EQ(pick.place.current, 2);
  EXPECT_EQ(term.KeysLeft(), 1u);
}

TEST(ListPickerTest, HookMayChangeTheKey) {
  // The picker acts on the key as the hook leaves it.
  ScriptedTerminal term({Key{'j', 0}, Key{'j', 0}, Key{'q', 0}, kDown});
  Kit kit(term);
  ListOptions options;
  options.keyHook = [](Key& key, int) {
    if (IsKey(key, CharKey('j'))) key = keys::kDown;
    if (IsKey(key, CharKey('q'))) key = keys::kEsc;
    return ListAction::kGoOn;
  };
  const ListPick pick = PickFromList(kit, options, Numbered(5), 60, 5);
  EXPECT_EQ(pick.end, ListEnd::kEsc);
  EXPECT_EQ(pick.place.current, 3);
  EXPECT_EQ(term.KeysLeft(), 1u);
}

TEST(ListPickerTest, EscEndsLikeEnter) {
  ScriptedTerminal term({kDown, kEsc, kDown});
  Kit kit(term);
  const ListPick pick = PickFromList(kit, {}, Numbered(5), 60, 5);
  EXPECT_EQ(pick.end, ListEnd::kEsc);
  EXPECT_EQ(pick.place.current, 2);
  EXPECT_EQ(term.KeysLeft(), 1u);
}

TEST(ListPickerTest, AListStartsWhereTheLastOneStood) {
  const auto items = Numbered(40);
  ScriptedTerminal term({kPgDn, kDown, kEnter, kEnter});
  Kit kit(term);
  const ListPick first = PickFromList(kit, RosterLike(), items, 60, 40);
  EXPECT_EQ(first.place, (ListPlace{17, 16}));

  // The second list opens with the same window and the bar on the same item.
  Screen atOpen;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 3) atOpen = s;
  };
  const ListPick second = PickFromList(kit, RosterLike(), items, 60, 40, first.place);
  EXPECT_EQ(RowText(atOpen, 3, 36, 44), " Item 16 ") << ScreenDump(atOpen);
  EXPECT_EQ(RowText(atOpen, 4, 36, 44), "\x1aItem 17 ");
  EXPECT_EQ(second.place, (ListPlace{17, 16}));
}

TEST(ListPickerTest, PositionsOutOfRangeAreClampedOnEntry) {
  struct Case {
    int current, top, count;
    int wantCurrent, wantTop;
  };
  const std::vector<Case> cases{
      {50, 1, 3, 3, 1},      // past the end
      {0, 0, 3, 1, 1},       // before the start
      {1, 30, 40, 1, 1},     // window scrolled away from the bar
      {40, 1, 40, 40, 26},   // bar below the window
      {20, 35, 40, 20, 20},  // window past its last full page: the bar sets it
  };
  for (const Case& c : cases) {
    ScriptedTerminal term({kEnter});
    Kit kit(term);
    const ListPick pick = PickFromList(kit, RosterLike(), Numbered(c.count), 60, c.count,
                                       ListPlace{c.current, c.top});
    EXPECT_EQ(pick.place, (ListPlace{c.wantCurrent, c.wantTop})) << c.current << "/" << c.top;
    EXPECT_EQ(BarRows(term.last, 37, 43).size(), 1u) << ScreenDump(term.last);
  }
}

TEST(ListPickerTest, CountIsCappedAt255AndAtTheItemsGiven) {
  const auto items = Numbered(300);
  ScriptedTerminal term({kEnd, kEnter});
  Kit kit(term);
  EXPECT_EQ(PickFromList(kit, {}, items, 60, 300).place.current, 255);

  ScriptedTerminal term2({kEnd, kEnter});
  Kit kit2(term2);
  EXPECT_EQ(PickFromList(kit2, {}, Numbered(4), 60, 9).place.current, 4);
}

TEST(ListPickerTest, EmptyListShowsABoxAndEndsOnTheFirstKey) {
  ScriptedTerminal term({kDown, kEnter});
  Kit kit(term);
  int hookCalls = 0;
  ListOptions options;
  options.keyHook = [&](Key&, int) {
    ++hookCalls;
    return ListAction::kGoOn;
  };
  const ListPick pick = PickFromList(kit, options, {}, 60, 0, ListPlace{7, 3});
  EXPECT_EQ(term.KeysLeft(), 1u);
  EXPECT_EQ(pick.end, ListEnd::kEsc);
  EXPECT_EQ(pick.place, (ListPlace{7, 3}));
  EXPECT_EQ(hookCalls, 1);
  // A box of one blank row: 218 at the top-left, a blank row inside.
  int boxes = 0;
  for (int y = 1; y <= kScreenRows; ++y)
    for (int x = 1; x <= kScreenCols; ++x)
      if (term.last.At(x, y).ch == 218) {
        ++boxes;
        EXPECT_EQ(term.last.At(x, y + 2).ch, 192) << ScreenDump(term.last);
        EXPECT_EQ(term.last.At(x + 1, y + 1).ch, ' ');
      }
  EXPECT_EQ(boxes, 1);
}

TEST(ListPickerTest, SpaceTagsItemsWhenTaggingIsOn) {
  ScriptedTerminal term(
      {Key{' ', 0}, kDown, kDown, Key{' ', 0}, Key{' ', 0}, kUp, Key{' ', 0}, kEnter});
  Kit kit(term);
  ListOptions options;
  options.tagging = true;
  std::vector<bool> tags;
  PickFromList(kit, options, Numbered(4), 60, 4, {}, &tags);
  EXPECT_EQ(tags, (std::vector<bool>{true, true, false, false}));
  // Box 35..45 and 10..15: the mark in column 36, the tag in 37, the items from 38.
  EXPECT_EQ(term.last.At(37, 11).ch, kTagMark) << ScreenDump(term.last);
  EXPECT_EQ(RowText(term.last, 11, 38, 43), "Item 1");
  EXPECT_EQ(term.last.At(37, 12).ch, kTagMark);
  EXPECT_EQ(term.last.At(37, 13).ch, ' ');

  // Without tagging Space does nothing and no tag column is drawn.
  ScriptedTerminal term2({Key{' ', 0}, kEnter});
  Kit kit2(term2);
  std::vector<bool> tags2;
  PickFromList(kit2, {}, Numbered(4), 60, 4, {}, &tags2);
  EXPECT_EQ(tags2, (std::vector<bool>(4, false)));
  EXPECT_EQ(RowText(term2.last, 11, 38, 43), "Item 1");
}

}  // namespace
}  // namespace inkpeek::ui
