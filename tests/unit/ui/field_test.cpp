/*
 * Drives ui::ReadField with scripted keys and checks what it returns, what it draws and where it
 * leaves the cursor. The editing cases form a table, and a parameterized test plays one row's keys
 * and compares the returned text. The look tests press Enter at once and inspect cells of the
 * terminal's last screen. The cursor test records the screen before each key. Each script has to
 * hold the Enter or Esc that ends the field.
 */
#include "ui/field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_terminal.h"

namespace inkpeek::testing {
namespace {

// accepted is true when Enter returns a value, false when Esc returns none. When it is false,
// result has to repeat start, because the test falls back on start.
struct EditCase {
  const char* name;
  int width;
  std::string start;
  std::vector<Key> keys;
  bool accepted;
  std::string result;
};

// Puts key lists end to end, so typed text and named keys mix in one script. Keys("J") is already
// a list; a single key needs its own braces, as in {kEnter}.
std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class FieldEditTest : public ::testing::TestWithParam<EditCase> {};

// Terminal and kit are new for each case, so neither insert mode nor a cursor position carries
// over.
TEST_P(FieldEditTest, KeysEditTheText) {
  const EditCase& c = GetParam();
  ScriptedTerminal term(c.keys);
  ui::Kit kit(term);
  const std::optional<std::string> typed = ui::ReadField(kit, 1, 5, c.width, "> ", 0, c.start);
  EXPECT_EQ(typed.has_value(), c.accepted);
  // Esc gives nothing: the caller's value stays as it was.
  EXPECT_EQ(typed.value_or(c.start), c.result);
  EXPECT_EQ(term.KeysLeft(), 0u) << "the field ended before its last key";
}

// Each name becomes part of a test's name, so it must be unique and hold just letters, digits or
// underscores. Editing starts in overtype mode on the first character: in HomeAndEnd, End and d
// give abcd, then Home and x replace the a, giving xbcd.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldEditTest,
    ::testing::Values(
        EditCase{"TypedIntoEmpty", 10, "", Join({Keys("abc"), {kEnter}}), true, "abc"},
        EditCase{"OvertypeFromStart", 10, "hello", Join({Keys("J"), {kEnter}}), true, "Jello"},
        EditCase{"OvertypeAppendsAtEnd", 10, "ab", Join({Keys("xyz"), {kEnter}}), true, "xyz"},
        EditCase{"InsertPushesRight", 10, "hello", Join({{kIns}, Keys("J"), {kEnter}}), true,
                 "Jhello"},
        EditCase{"InsertInTheMiddle", 10, "ac", Join({{kRight, kIns}, Keys("b"), {kEnter}}), true,
                 "abc"},
        EditCase{"InsertIntoFullFieldDoesNothing", 5, "hello", Join({{kIns}, Keys("X"), {kEnter}}),
                 true, "hello"},
        EditCase{"InsToggledTwiceOvertypes", 10, "abc", Join({{kIns, kIns}, Keys("X"), {kEnter}}),
                 true, "Xbc"},
        EditCase{"BackspaceAtStartDoesNothing", 10, "abc", {kBackspace, kEnter}, true, "abc"},
        EditCase{"BackspaceAtEnd", 10, "abc", {kEnd, kBackspace, kEnter}, true, "ab"},
        EditCase{"BackspaceInMiddle", 10, "abc", {kRight, kRight, kBackspace, kEnter}, true, "ac"},
        EditCase{"DelAtStart", 10, "abc", {kDel, kEnter}, true, "bc"},
        EditCase{"DelAtEndDoesNothing", 10, "abc", {kEnd, kDel, kEnter}, true, "abc"},
        EditCase{"HomeAndEnd", 10, "abc", Join({{kEnd}, Keys("d"), {kHome}, Keys("x"), {kEnter}}),
                 true, "xbcd"},
        EditCase{"LeftAndRight", 10, "abc", Join({{kRight, kRight, kLeft}, Keys("X"), {kEnter}}),
                 true, "aXc"},
        EditCase{"LeftStopsAtStart", 10, "abc", Join({{kLeft}, Keys("X"), {kEnter}}), true, "Xbc"},
        EditCase{"RightStopsAtEnd", 10, "ab", Join({{kRight, kRight, kRight}, Keys("c"), {kEnter}}),
                 true, "abc"},
        EditCase{"AltDEmpties", 10, "abc", Join({{Alt('d')}, Keys("z"), {kEnter}}), true, "z"},
        EditCase{"TypingPastWidthIsDropped", 3, "", Join({Keys("abcdef"), {kEnter}}), true, "abc"},
        EditCase{"LongStartIsCut", 3, "abcdef", {kEnter}, true, "abc"},
        EditCase{"HighBytesAreTyped", 10, "", Join({Keys("\xE9\xFF "), {kEnter}}), true,
                 "\xE9\xFF "},
        EditCase{"ControlKeysAreIgnored", 10, "", Join({Keys("a\tb"), {kUp, F(1)}, {kEnter}}), true,
                 "ab"},
        EditCase{"EscKeepsValue", 10, "keep", Join({Keys("xyz"), {kEsc}}), false, "keep"},
        EditCase{"EscAfterAltDKeepsValue", 10, "keep", {Alt('d'), kEsc}, false, "keep"},
        EditCase{"EnterOnUntouchedValue", 10, "same", {kEnter}, true, "same"}),
    [](const ::testing::TestParamInfo<EditCase>& test) { return std::string(test.param.name); });

// Cells of row y from x, as text.
std::string Cells(const Screen& s, int x, int y, int count) {
  // RowText takes its last column inclusive, hence the - 1: six cells from column 11 end at 16.
  return RowText(s, y, x, x + count - 1);
}

TEST(FieldLookTest, PlainPromptWithFieldBehindIt) {
  ScriptedTerminal term({kEnter});
  ui::Kit kit(term);
  std::string value = "ab";
  ui::ReadField(kit, 5, 7, 6, "Name: ", 0, value);
  const Screen& s = term.last;
  EXPECT_EQ(Cells(s, 5, 7, 6), "Name: ");
  EXPECT_TRUE(RowHasAttr(s, 7, 5, 10, Attr(15, 0)));
  // Default fill 250 after the text, black on light grey.
  EXPECT_EQ(Cells(s, 11, 7, 6), "ab\xFA\xFA\xFA\xFA");
  EXPECT_TRUE(RowHasAttr(s, 7, 11, 16, Attr(0, 7)));
  // Nothing around it is touched.
  EXPECT_EQ(s.At(17, 7), Cell{});
  EXPECT_EQ(s.At(4, 7), Cell{});
  for (int x = 1; x <= 20; ++x) {
    EXPECT_EQ(s.At(x, 6), Cell{});
    EXPECT_EQ(s.At(x, 8), Cell{});
  }
}

// With a frame, x is the frame's left edge while y is still the text row, so the box also takes
// the rows above and below. In the look, 178 is the fill and 15 on 1 colours prompt and frame; the
// field itself stays black on light grey.
TEST(FieldLookTest, DoubleFrameAroundPromptAndField) {
  ScriptedTerminal term({kEnter});
  ui::Kit kit(term);
  ui::ReadField(kit, 3, 10, 5, " Enter: ", 2, "", ui::FieldLook{178, 15, 1});
  const Screen& s = term.last;
  // Columns 3 to 3 + 8 + 5 + 1 = 17, rows 9 to 11.
  const std::uint8_t frame = Attr(15, 1);
  EXPECT_EQ(s.At(3, 9), (Cell{201, frame}));
  EXPECT_EQ(s.At(17, 9), (Cell{187, frame}));
  EXPECT_EQ(s.At(3, 11), (Cell{200, frame}));
  EXPECT_EQ(s.At(17, 11), (Cell{188, frame}));
  EXPECT_EQ(Cells(s, 4, 9, 13), std::string(13, '\xCD'));
  EXPECT_EQ(Cells(s, 4, 11, 13), std::string(13, '\xCD'));
  EXPECT_EQ(s.At(3, 10), (Cell{186, frame}));
  EXPECT_EQ(s.At(17, 10), (Cell{186, frame}));
  EXPECT_TRUE(RowHasAttr(s, 9, 3, 17, frame));
  EXPECT_TRUE(RowHasAttr(s, 11, 3, 17, frame));
  // The prompt from column 4, the field right behind it up to the frame.
  EXPECT_EQ(Cells(s, 4, 10, 8), " Enter: ");
  EXPECT_TRUE(RowHasAttr(s, 10, 4, 11, frame));
  EXPECT_EQ(Cells(s, 12, 10, 5), std::string(5, '\xB2'));
  EXPECT_TRUE(RowHasAttr(s, 10, 12, 16, Attr(0, 7)));
  EXPECT_EQ(s.At(18, 10), Cell{});
  EXPECT_EQ(s.At(2, 10), Cell{});
  EXPECT_EQ(s.At(10, 8), Cell{});
  EXPECT_EQ(s.At(10, 12), Cell{});
}

// A frame around row 1 would need a row 0, so the box takes rows 1 to 3 and the text and cursor go
// to row 2.
TEST(FieldLookTest, FrameOnRowOneMovesDown) {
  ScriptedTerminal term({kEnter});
  ui::Kit kit(term);
  std::string value = "x";
  ui::ReadField(kit, 1, 1, 4, "P:", 2, value);
  const Screen& s = term.last;
  EXPECT_EQ(s.At(1, 1).ch, 201);
  EXPECT_EQ(s.At(8, 1).ch, 187);  // 1 + 2 + 4 + 1
  EXPECT_EQ(s.At(1, 2).ch, 186);
  EXPECT_EQ(Cells(s, 2, 2, 6), "P:x\xFA\xFA\xFA");
  EXPECT_EQ(s.At(1, 3).ch, 200);
  EXPECT_EQ(s.At(8, 3).ch, 188);
  EXPECT_EQ(s.At(1, 4), Cell{});
  EXPECT_EQ(s.cursorY, 2);
  EXPECT_EQ(s.cursorX, 4);  // the field's first cell
}

// The cursor at each key: where the next character goes, a block while inserting.
TEST(FieldCursorTest, FollowsTheTypingAndIsRestoredAfterwards) {
  ScriptedTerminal term(Join({Keys("ab"), {kLeft, kIns, kEnd}, Keys("c"), {kEsc}}));
  ui::Kit kit(term);
  // These values differ from those the field sets, so a cursor left unrestored would show.
  kit.screen.cursorX = 30;
  kit.screen.cursorY = 20;
  kit.screen.cursorVisible = false;
  kit.screen.cursorShape = 2;
  struct Seen {
    int x, y, shape;
    bool visible;
  };
  std::vector<Seen> seen;
  // Runs before the key is handled, so seen[i] shows the effect of keys 0 to i - 1.
  term.beforeKey = [&](std::size_t, const Screen& s) {
    seen.push_back({s.cursorX, s.cursorY, s.cursorShape, s.cursorVisible});
  };
  std::string value;
  ui::ReadField(kit, 1, 5, 3, "> ", 0, value);
  // Stops the test on a wrong count, since the loop below uses the same index into columns, which
  // has seven entries.
  ASSERT_EQ(seen.size(), 7u);
  const int field = 3;  // behind the two-character prompt
  // Typing a and b moves the cursor from 3 to 5, Left returns it to 4, Ins leaves it there and End
  // goes to 5. Then c fills the third and last cell, and the cursor stays on 5 instead of leaving
  // the field.
  const std::vector<int> columns{field,     field + 1, field + 2, field + 1,
                                 field + 1, field + 2, field + 2};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("key " + std::to_string(i));
    EXPECT_EQ(seen[i].x, columns[i]);
    EXPECT_EQ(seen[i].y, 5);
    EXPECT_TRUE(seen[i].visible);
    // Ins is key 3, so its block cursor is first seen at key 4.
    EXPECT_EQ(seen[i].shape, i >= 4 ? 1 : 0);
  }
  // Visibility, position and shape as before; the field stays on the screen.
  EXPECT_EQ(kit.screen.cursorX, 30);
  EXPECT_EQ(kit.screen.cursorY, 20);
  EXPECT_FALSE(kit.screen.cursorVisible);
  EXPECT_EQ(kit.screen.cursorShape, 2);
  EXPECT_EQ(RowText(kit.screen, 5, 1, 5), "> abc");
  EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace inkpeek::testing
