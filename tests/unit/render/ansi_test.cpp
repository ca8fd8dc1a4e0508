/*
 * Feeds text with escape sequences through WriteAnsi into a simulated screen and checks the colour
 * attribute, the cursor and the cells it leaves. A table of sequences runs through one
 * parameterised test; the separate tests after it cover split and abandoned sequences, control
 * characters and a narrow window. A sequence's state lives in app.ansi and passes from one Write
 * to the next within a test, so the order of the calls matters. Console coordinates are relative
 * to the window, while those given to At are absolute.
 */
#include "render/ansi.h"

#include <gtest/gtest.h>

#include <string>

#include "support/render_stage.h"
#include "support/scripted_terminal.h"

namespace inkpeek::render {
namespace {

using testing::RowText;
using testing::ScriptedTerminal;

// GoogleTest builds a new fixture for each test, so no cursor, colour or half-read sequence passes
// between tests. app is constructed from term, and members are constructed in declaration order,
// so term must stay declared first.
class AnsiTest : public ::testing::Test {
 protected:
  Screen& screen() { return app.kit.screen; }
  ui::Console& console() { return app.kit.console; }
  void Write(std::string_view text) { WriteAnsi(app.kit, app.ansi, text); }

  ScriptedTerminal term;
  testing::RenderStage app{term};
};

// Each sequence is written to a fresh renderer on a fresh screen, the cursor at column 10,
// row 5; the text attribute and the cursor it leaves.
struct SequenceCase {
  const char* name;
  std::string text;
  // Bits 0-2 are the foreground, bit 3 its brightness, bits 4-6 the background and bit 7 blinking:
  // 0x8C is blinking bright red on black.
  std::uint8_t attr;
  int column;
  int row;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name;
}

class AnsiSequenceTest : public AnsiTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(AnsiSequenceTest, LeavesTheAttributeAndTheCursor) {
  const SequenceCase& c = GetParam();
  console().MoveCursor(10, 5);
  Write(c.text);
  EXPECT_EQ(console().TextAttr(), c.attr);
  EXPECT_EQ(console().CursorColumn(), c.column);
  EXPECT_EQ(console().CursorRow(), c.row);
}

constexpr const char* E = "\x1b";

std::string Esc(std::string_view rest) {
  return std::string(E) + std::string(rest);
}

// ANSI numbers red 1 and blue 4, the attribute the other way round, so 31 gives foreground 4 and
// 44 gives background 1. Within one list bold must come before the colour: 1;31 gives 0x0C, while
// 31;1 stays 0x04. A cursor step that would leave the screen is dropped whole, not clamped: from
// column 10, 70 steps right reach column 80, but 71 leave the cursor at 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiSequenceTest,
    ::testing::Values(
        // Renditions.
        SequenceCase{"ResetBoldBlue", Esc("[0;1;44m"), 0x1F, 10, 5},
        SequenceCase{"ResetBlackOnBlue", Esc("[0;30;44m"), 0x10, 10, 5},
        SequenceCase{"BoldWhite", Esc("[1;37m"), 0x0F, 10, 5},
        SequenceCase{"ResetWithBackgroundOnlyIsLightGrey", Esc("[0;44m"), 0x17, 10, 5},
        SequenceCase{"ColourChosenBeforeBold", Esc("[31;1m"), 0x04, 10, 5},
        SequenceCase{"BoldBeforeColour", Esc("[1;31m"), 0x0C, 10, 5},
        SequenceCase{"BlinkingRed", Esc("[5;31m"), 0x84, 10, 5},
        SequenceCase{"EmptyListBrightensTheForeground", Esc("[32m") + Esc("[m"), 0x0A, 10, 5},
        SequenceCase{"BoldAloneBrightens", Esc("[34m") + Esc("[1m"), 0x09, 10, 5},
        SequenceCase{"BlinkAloneKeepsTheDarkColour", Esc("[33m") + Esc("[5m"), 0x86, 10, 5},
        SequenceCase{"ResetBoldBlink", Esc("[0;1;5m"), 0x8F, 10, 5},
        SequenceCase{"ResetWithForegroundBlackensTheBackground", Esc("[44m") + Esc("[0;31m"), 0x04,
                     10, 5},
        SequenceCase{"ResetAlsoEndsJ", Esc("[1;31;44m") + Esc("[0J"), 0x07, 10, 5},
        SequenceCase{"HundredIsTenThenZero", Esc("[1;31;44m") + Esc("[100m"), 0x07, 10, 5},
        SequenceCase{"TwoClearsLikeJ", Esc("[2m"), 0x07, 1, 1},
        SequenceCase{"BoldStaysForLaterSequences", Esc("[1m") + Esc("[44m") + Esc("[32m"), 0x1A, 10,
                     5},
        SequenceCase{"UnknownNumbersDoNothing", Esc("[36m") + Esc("[7;8;49m"), 0x0B, 10, 5},
        // Cursor steps, compared with column 80 and row 25.
        SequenceCase{"RightOne", Esc("[C"), 0x07, 11, 5},
        SequenceCase{"RightFive", Esc("[5C"), 0x07, 15, 5},
        SequenceCase{"RightPastColumn80", Esc("[80C") + Esc("[71C"), 0x07, 10, 5},
        SequenceCase{"RightToColumn80", Esc("[70C"), 0x07, 80, 5},
        SequenceCase{"RightNotADigit", Esc("[;5C"), 0x07, 11, 5},
        SequenceCase{"Left", Esc("[4D"), 0x07, 6, 5},
        SequenceCase{"LeftPastColumn1", Esc("[10D"), 0x07, 10, 5},
        SequenceCase{"Up", Esc("[4A"), 0x07, 10, 1},
        SequenceCase{"UpPastRow1", Esc("[5A"), 0x07, 10, 5},
        SequenceCase{"Down", Esc("[20B"), 0x07, 10, 25},
        SequenceCase{"DownPastRow25", Esc("[21B"), 0x07, 10, 5},
        // Positions: row, one separator, column.
        SequenceCase{"RowAndColumn", Esc("[12;5H"), 0x07, 5, 12},
        SequenceCase{"NoRow", Esc("[;5H"), 0x07, 5, 1}, SequenceCase{"Home", Esc("[H"), 0x07, 1, 1},
        SequenceCase{"RowOnly", Esc("[7f"), 0x07, 1, 7},
        SequenceCase{"ThirdDigitIsTheSeparator", Esc("[123H"), 0x07, 1, 12},
        SequenceCase{"TwoDigitsAtMost", Esc("[2;456H"), 0x07, 45, 2},
        SequenceCase{"OutsideTheScreenIsIgnored", Esc("[30;5H"), 0x07, 10, 5},
        SequenceCase{"SaveAndRestore", Esc("[3;70H") + Esc("[s") + Esc("[H") + Esc("[u"), 0x07, 70,
                     3},
        SequenceCase{"RestoreBeforeAnySave", Esc("[u"), 0x07, 10, 5},
        // An ESC in the middle of a sequence keeps what came before it: "[3[1;2H" is row 3,
        // separator "[", column 1.
        SequenceCase{"EscInsideASequence", Esc("[3") + Esc("[1;2H"), 0x07, 1, 3},
        // A carriage return abandons the sequence and is not written; the next one stands
        // on its own.
        SequenceCase{"CarriageReturnAbandons", Esc("[44\r") + Esc("[32m"), 0x02, 10, 5},
        SequenceCase{"CarriageReturnOutsideASequence", "\r", 0x07, 1, 5}),
    [](const ::testing::TestParamInfo<SequenceCase>& test) { return test.param.name; });

TEST_F(AnsiTest, ASequenceContinuesInTheNextText) {
  Write(Esc("[1;3"));
  Write("1mX");
  EXPECT_EQ(screen().At(1, 1), (Cell{'X', 0x0C}));
}

TEST_F(AnsiTest, EscWithoutBracketShowsTheEscGlyphAndDropsTheNextCharacter) {
  Write(Esc("[1;5;31m") + Esc("xY"));
  // The x is dropped, so Y follows the glyph directly in column 2. Both cells carry 0x8C, because
  // abandoning the sequence clears the flags but not the attribute already in force.
  EXPECT_EQ(screen().At(1, 1), (Cell{27, 0x8C}));
  EXPECT_EQ(screen().At(2, 1), (Cell{'Y', 0x8C}));
  EXPECT_EQ(screen().At(3, 1), Cell{});
  // Bold and blink went off with the abandoned sequence.
  EXPECT_FALSE(app.ansi.bold);
  EXPECT_FALSE(app.ansi.blink);
  // Had the flags survived, 33 would give 0x8E here.
  Write(Esc("[33m"));
  EXPECT_EQ(console().TextAttr(), 0x06);
}

TEST_F(AnsiTest, ClearLineEndFromTheCursor) {
  Write(std::string(20, 'x') + Esc("[44m") + Esc("[1;5H") + Esc("[K"));
  EXPECT_EQ(RowText(screen(), 1, 1, 20), "xxxx" + std::string(16, ' '));
  EXPECT_EQ(screen().At(80, 1).attr, 0x17);
  EXPECT_EQ(screen().At(4, 1).attr, 0x07);
  EXPECT_EQ(console().CursorColumn(), 5);
}

TEST_F(AnsiTest, CtrlNShowsTheSequenceAsTextAndBreaksTheLine) {
  Write("ab" + Esc("[MFT120L8O3e\x0e") + "z");
  EXPECT_EQ(RowText(screen(), 1, 1, 15), "ab[MFT120L8O3e\x0e");
  EXPECT_EQ(screen().At(1, 2).ch, 'z');
}

TEST_F(AnsiTest, AnOverlongSequenceIsShownAsTheTextKept) {
  // 255 characters are kept ("[" and 254 nines); the rest and the final "m" are not.
  Write(Esc("[") + std::string(200, '9'));
  Write(std::string(100, '9') + "m");
  EXPECT_EQ(RowText(screen(), 1, 1, 3), "[99");
  EXPECT_EQ(RowText(screen(), 3), std::string(80, '9'));
  // Three rows of 80 hold 240 of the 255 characters, so 15 nines reach row 4. The line then
  // breaks, which puts the cursor at the start of row 5.
  EXPECT_EQ(RowText(screen(), 4, 1, 16), std::string(15, '9') + " ");
  EXPECT_EQ(console().CursorColumn(), 1);
  EXPECT_EQ(console().CursorRow(), 5);
  EXPECT_EQ(console().TextAttr(), 0x07);
}

TEST_F(AnsiTest, TabsWriteBlanksToTheNextMultipleOfEight) {
  // A tab writes at least one blank: from column 1 it blanks columns 1-7 and stops at 8, and from
  // 8 it blanks 8-15 and stops at 16.
  Write(std::string(20, 'x') + "\r\t");
  EXPECT_EQ(RowText(screen(), 1, 1, 8), "       x");
  EXPECT_EQ(console().CursorColumn(), 8);
  Write("\t");
  EXPECT_EQ(RowText(screen(), 1, 1, 17), std::string(15, ' ') + "xx");
  EXPECT_EQ(console().CursorColumn(), 16);
  // Also while a sequence is being collected.
  Write(Esc("[3\t1m"));
  EXPECT_EQ(console().CursorColumn(), 24);
  EXPECT_EQ(console().TextAttr(), 0x04);
}

TEST_F(AnsiTest, FormFeedClearsTheWindowEvenInsideASequence) {
  // The form feed acts at once, when 44 is in force but 31 is not yet complete, so the blanks are
  // 0x17. The digits 3 and 1 still join afterwards, and c is written in 0x14.
  Write(Esc("[44m") + "ab" + Esc("[3\f1mc"));
  EXPECT_EQ(screen().At(1, 1), (Cell{'c', 0x14}));
  EXPECT_EQ(screen().At(2, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(screen().At(80, 25), (Cell{' ', 0x17}));
}

TEST_F(AnsiTest, CursorStaysInANarrowWindow) {
  console().SetWindow(30, 10, 34, 12);  // five columns: no tab stop inside, yet the tab ends
  Write("\t" + Esc("[9;9H") + Esc("[20B") + Esc("[60C") + "abcdefghijklmnop");
  EXPECT_GE(console().CursorColumn(), 1);
  EXPECT_LE(console().CursorColumn(), 5);
  EXPECT_GE(console().CursorRow(), 1);
  EXPECT_LE(console().CursorRow(), 3);
  // With four letters on the last row and five on each row above, only 14 of the 16 fit, so the
  // window has scrolled. Window rows 2 and 3 are screen rows 11 and 12.
  EXPECT_EQ(RowText(screen(), 11, 30, 34), "hijkl");
  EXPECT_EQ(RowText(screen(), 12, 30, 34), "mnop ");
  EXPECT_EQ(screen().At(35, 12), Cell{});
}

}  // namespace
}  // namespace inkpeek::render
