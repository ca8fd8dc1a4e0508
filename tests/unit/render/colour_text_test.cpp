/*
 * Checks the backtick colour codes in three uses: stripping and counting them, writing them
 * through the console with WriteColoured, and writing them at the cursor with WriteColouredDirect.
 * The console path starts from the console's attribute, leaves the last code's colour there, and
 * wraps and scrolls in the window. The direct path keeps its colours in DirectWriteColours instead
 * and leaves the console's attribute alone. The writing tests build a new terminal and stage, so
 * colours carry over only between calls within one test.
 */
#include "render/colour_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/render_stage.h"
#include "support/scripted_terminal.h"

namespace inkpeek::render {
namespace {

using testing::RowText;
using testing::ScriptedTerminal;

struct StripCase {
  const char* name;
  std::string text;
  std::string stripped;
  int codes;
};

// GoogleTest calls this to print a case in a failure message and finds it by argument-dependent
// lookup, so it must stay in the namespace of StripCase.
void PrintTo(const StripCase& c, std::ostream* os) {
  *os << c.name;
}

class StripColourCodesTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripColourCodesTest, RemovesEachBacktickWithTheCharacterAfterIt) {
  const StripCase& c = GetParam();
  EXPECT_EQ(StripColourCodes(c.text), c.stripped);
  EXPECT_EQ(CountColourCodes(c.text), c.codes);
}

// A code counts whether or not its character is known, and a final backtick with nothing after it
// counts too, so `4` gives 2. In the last case 254 letters leave room for one more character: the
// backtick is still counted, while 4zz is cut off.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripColourCodesTest,
    ::testing::Values(
        StripCase{"NoBacktick", "Seth Able", "Seth Able", 0}, StripCase{"Empty", "", "", 0},
        StripCase{"KnownCodes", "`2Barak`% the `$Bold", "Barak the Bold", 3},
        StripCase{"UnknownCodeCharacter", "a`xb` c", "abc", 2},
        StripCase{"CaretIsRemovedToo", "`^dark", "dark", 1},
        // The second backtick is the first one's code character.
        StripCase{"DoubleBacktick", "``2X", "2X", 1},
        StripCase{"TrailingBacktick", "end`", "end", 1}, StripCase{"OnlyCodes", "`2`4`%", "", 3},
        StripCase{"CodeThenTrailingBacktick", "`4`", "", 2},
        // Texts are at most 255 characters: the code that begins at 255 is cut
        // down to its backtick.
        StripCase{"CutTo255", std::string(254, 'a') + "`4zz", std::string(254, 'a'), 1}),
    [](const ::testing::TestParamInfo<StripCase>& test) { return test.param.name; });

// One cell as written: the character and its attribute.
struct Shown {
  char ch;
  std::uint8_t attr;
};

struct ColouredCase {
  const char* name;
  std::uint8_t startAttr;
  std::string text;
  std::vector<Shown> cells;  // from column 1 of row 1
  std::uint8_t endAttr;
};

void PrintTo(const ColouredCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteColouredTest : public ::testing::TestWithParam<ColouredCase> {};

TEST_P(WriteColouredTest, WritesThePiecesInTheColoursOfTheCodes) {
  const ColouredCase& c = GetParam();
  ScriptedTerminal term;
  testing::RenderStage app(term);
  app.kit.console.SetTextAttr(c.startAttr);
  WriteColoured(app.kit, c.text);
  for (std::size_t i = 0; i < c.cells.size(); ++i) {
    const Cell& cell = app.kit.screen.At(static_cast<int>(i) + 1, 1);
    // char may be signed, so without the cast a character above 127 would compare as a negative
    // number.
    EXPECT_EQ(cell.ch, static_cast<std::uint8_t>(c.cells[i].ch)) << "column " << i + 1;
    EXPECT_EQ(cell.attr, c.cells[i].attr) << "column " << i + 1;
  }
  // For the empty text this checks column 1 itself.
  EXPECT_EQ(app.kit.screen.At(static_cast<int>(c.cells.size()) + 1, 1), Cell{})
      << "nothing past the visible text";
  EXPECT_EQ(app.kit.console.CursorColumn(), static_cast<int>(c.cells.size()) + 1);
  EXPECT_EQ(app.kit.console.TextAttr(), c.endAttr);
}

// A code replaces the foreground, keeps the background and clears the blink bit. From 0x9E,
// blinking yellow on blue, a is written unchanged; code 0 is colour 10 and gives 0x1A, and code #
// is colour 13 and gives 0x1D. A pair that is no code disappears without changing the colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteColouredTest,
    ::testing::Values(
        ColouredCase{"VersionLineInWhiteOnTheBackgroundInForce",
                     0x17,
                     "`%V 1.1",
                     {{'V', 0x1F}, {' ', 0x1F}, {'1', 0x1F}, {'.', 0x1F}, {'1', 0x1F}},
                     0x1F},
        ColouredCase{"NoCodeKeepsTheColour", 0x1E, "ab", {{'a', 0x1E}, {'b', 0x1E}}, 0x1E},
        ColouredCase{"UnknownCodeVanishes", 0x1E, "a`xb", {{'a', 0x1E}, {'b', 0x1E}}, 0x1E},
        ColouredCase{"CaretIsNoCodeHere", 0x1E, "`^a", {{'a', 0x1E}}, 0x1E},
        ColouredCase{
            "DoubleBacktickShowsDigitAndLetter", 0x03, "``2X", {{'2', 0x03}, {'X', 0x03}}, 0x03},
        ColouredCase{
            "TrailingBacktickChangesNothing", 0x0A, "hi`", {{'h', 0x0A}, {'i', 0x0A}}, 0x0A},
        ColouredCase{"TrailingCodeColoursWhatFollows", 0x07, "x`4", {{'x', 0x07}}, 0x04},
        ColouredCase{"CodesKeepTheBackgroundAndStopBlinking",
                     0x9E,
                     "a`0b`#c",
                     {{'a', 0x9E}, {'b', 0x1A}, {'c', 0x1D}},
                     0x1D},
        ColouredCase{"EmptyTextChangesNothing", 0x8C, "", {}, 0x8C}),
    [](const ::testing::TestParamInfo<ColouredCase>& test) { return test.param.name; });

TEST(WriteColoured, GoesThroughTheConsoleStreamWrappingInTheWindow) {
  ScriptedTerminal term;
  testing::RenderStage app(term);
  app.kit.console.SetWindow(11, 3, 15, 4);  // five columns, two rows
  // Twelve letters in rows of five make abcde, fghij and kl, one row more than the window holds.
  // The cursor ends at column 3, row 2 of the window, which is column 13, row 4 of the screen.
  WriteColoured(app.kit, "ab`2cdefg`4hijkl");
  EXPECT_EQ(RowText(app.kit.screen, 3, 11, 15), "fghij");  // the first row scrolled away
  EXPECT_EQ(RowText(app.kit.screen, 4, 11, 15), "kl   ");
  EXPECT_EQ(app.kit.screen.At(11, 3).attr, 0x02);
  EXPECT_EQ(app.kit.screen.At(15, 3).attr, 0x04);
  EXPECT_EQ(app.kit.screen.At(10, 3), Cell{});
  EXPECT_EQ(app.kit.console.CursorColumn(), 3);
  EXPECT_EQ(app.kit.console.CursorRow(), 2);
}

TEST(WriteColouredDirect, WritesAtTheCursorInItsOwnColourPair) {
  ScriptedTerminal term;
  testing::RenderStage app(term);
  app.DirectWriteColours.bg = 1;
  app.kit.console.SetTextAttr(0x4E);
  app.kit.console.MoveCursor(30, 8);
  WriteColouredDirect(app.kit, app.DirectWriteColours, "ab`2cd`^e`xf`");
  EXPECT_EQ(RowText(app.kit.screen, 8, 30, 35), "abcdef");
  // Background 1 stays throughout. The foreground starts at 15, code 2 makes it 2, and `^, which
  // WriteColoured ignores, makes it 0; the unknown `x and the final backtick leave it there.
  const std::uint8_t expected[] = {0x1F, 0x1F, 0x12, 0x12, 0x10, 0x10};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(app.kit.screen.At(30 + i, 8).attr, expected[i]);
  EXPECT_EQ(app.kit.screen.At(36, 8), Cell{});
  EXPECT_EQ(app.kit.screen.cursorX, 36);
  EXPECT_EQ(app.kit.screen.cursorY, 8);
  // The console's own colour is neither used nor changed; the last code stays for next time.
  EXPECT_EQ(app.kit.console.TextAttr(), 0x4E);
  EXPECT_EQ(app.DirectWriteColours.fg, 0);
  WriteColouredDirect(app.kit, app.DirectWriteColours, "g");
  EXPECT_EQ(app.kit.screen.At(36, 8).attr, 0x10);
}

TEST(WriteColouredDirect, CutsAPieceTo80AndLeavesTheCursorWhenItRunsPastTheRow) {
  ScriptedTerminal term;
  testing::RenderStage app(term);
  app.kit.console.MoveCursor(1, 3);
  WriteColouredDirect(app.kit, app.DirectWriteColours, std::string(85, 'x') + "`4" + "yz");
  // 80 of the 85 x fill row 3; the cursor cannot move to column 81 and stays, so the next
  // piece overwrites the start of the row.
  EXPECT_EQ(RowText(app.kit.screen, 3, 1, 3), "yzx");
  EXPECT_EQ(RowText(app.kit.screen, 3, 4, 80), std::string(77, 'x'));
  EXPECT_EQ(app.kit.screen.At(1, 4), Cell{});
  EXPECT_EQ(app.kit.screen.At(1, 3).attr, 0x04);
  // The move after yz, from column 1 to column 3, stays on the row and so succeeds.
  EXPECT_EQ(app.kit.screen.cursorX, 3);

  // A piece that starts near the row's end runs on into the next row, like every kit write,
  // and the cursor stays where it was.
  app.kit.console.MoveCursor(78, 10);
  WriteColouredDirect(app.kit, app.DirectWriteColours, "abcde");
  EXPECT_EQ(RowText(app.kit.screen, 10, 78, 80), "abc");
  EXPECT_EQ(RowText(app.kit.screen, 11, 1, 2), "de");
  // Five characters from column 78 would put the cursor at 83, so the move is refused just as the
  // one to 81 was.
  EXPECT_EQ(app.kit.screen.cursorX, 78);
  EXPECT_EQ(app.kit.screen.cursorY, 10);
  EXPECT_TRUE(app.kit.screen.scrollHints.empty());
}

}  // namespace
}  // namespace inkpeek::render
