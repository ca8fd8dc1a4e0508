#include "ui/console.h"

#include <gtest/gtest.h>

#include "support/scripted_terminal.h"
#include "ui/kit.h"

namespace inkpeek::ui {
namespace {

using testing::RowText;

class ConsoleTest : public ::testing::Test {
 protected:
  testing::ScriptedTerminal term;
  Kit kit{term};
  Console& con = kit.console;
  Screen& scr = kit.screen;
};

TEST_F(ConsoleTest, WrapsAtTheWindowEdgeAndScrollsAtItsBottom) {
  con.SetWindow(11, 5, 20, 7);  // 10 columns, 3 rows
  con.SetTextAttr(0x1E);
  con.ClearWindow();
  con.WriteText("0123456789abcdefghijKLMNOPQRSTuv");
  // Three full rows were written; the third wrapped and scrolled the first away.
  EXPECT_EQ(RowText(scr, 5, 11, 20), "abcdefghij");
  EXPECT_EQ(RowText(scr, 6, 11, 20), "KLMNOPQRST");
  EXPECT_EQ(RowText(scr, 7, 11, 20), "uv        ");
  EXPECT_EQ(con.CursorColumn(), 3);
  EXPECT_EQ(con.CursorRow(), 3);
  // Nothing outside the window was touched.
  EXPECT_EQ(scr.At(10, 5).ch, ' ');
  EXPECT_EQ(scr.At(10, 5).attr, 0x07);
  EXPECT_EQ(scr.At(21, 7).attr, 0x07);
  EXPECT_EQ(scr.At(11, 7).attr, 0x1E);
}

TEST_F(ConsoleTest, ControlCharacters) {
  con.WriteText("ab\bX");  // backspace steps back over b
  EXPECT_EQ(RowText(scr, 1, 1, 3), "aX ");
  con.WriteText("\rZ");  // carriage return to column 1
  EXPECT_EQ(RowText(scr, 1, 1, 3), "ZX ");
  con.WriteText("\nq");  // line feed keeps the column
  EXPECT_EQ(RowText(scr, 2, 1, 3), " q ");
  con.WriteText("\a");
  EXPECT_EQ(term.bells, 1);
  con.WriteText("\x1b\x01");  // any other byte is a glyph
  EXPECT_EQ(scr.At(3, 2).ch, 0x1b);
  EXPECT_EQ(scr.At(4, 2).ch, 0x01);
  con.MoveCursor(1, 1);
  con.WriteText("\b");  // backspace at column 1 stays
  EXPECT_EQ(con.CursorColumn(), 1);
}

TEST_F(ConsoleTest, WritingTheLastCellScrollsTheWindow) {
  con.MoveCursor(80, 25);
  con.WriteText("x");
  EXPECT_EQ(scr.At(80, 24).ch, 'x');
  EXPECT_EQ(con.CursorRow(), 25);
  EXPECT_EQ(con.CursorColumn(), 1);
  ASSERT_EQ(scr.scrollHints.size(), 1u);
  EXPECT_EQ(scr.scrollHints[0].top, 1);
  EXPECT_EQ(scr.scrollHints[0].bottom, 25);
}

TEST_F(ConsoleTest, InsertLineAndClearLineEndStayInsideTheWindow) {
  con.SetWindow(1, 2, 80, 5);
  for (int r = 1; r <= 4; ++r) {
    con.MoveCursor(1, r);
    con.WriteText(std::string("row") + char('0' + r));
  }
  con.MoveCursor(1, 2);
  con.InsertLine();
  EXPECT_EQ(RowText(scr, 2, 1, 4), "row1");
  EXPECT_EQ(RowText(scr, 3, 1, 4), "    ");
  EXPECT_EQ(RowText(scr, 4, 1, 4), "row2");
  EXPECT_EQ(RowText(scr, 5, 1, 4), "row3");  // row4 fell off the window's last row
  EXPECT_EQ(RowText(scr, 6, 1, 4), "    ");
  con.MoveCursor(3, 4);
  con.ClearLineEnd();
  EXPECT_EQ(RowText(scr, 5, 1, 4), "ro  ");  // window row 4 is screen row 5
}

TEST_F(ConsoleTest, CursorMovesAreWindowRelativeAndIgnoredOutside) {
  con.SetWindow(5, 5, 10, 10);
  EXPECT_EQ(scr.cursorX, 5);
  con.MoveCursor(3, 2);
  EXPECT_EQ(scr.cursorX, 7);
  EXPECT_EQ(scr.cursorY, 6);
  for (auto [x, y] : {std::pair{0, 1}, {7, 1}, {1, 7}, {1, 0}}) {
    con.MoveCursor(x, y);
    EXPECT_EQ(con.CursorColumn(), 3);
    EXPECT_EQ(con.CursorRow(), 2);
  }
}

TEST_F(ConsoleTest, TextColourKeepsBackgroundAndBlinkFollowsTheValue) {
  con.SetTextAttr(0x00);
  con.SetBackground(1);
  con.SetTextColour(14);
  EXPECT_EQ(con.TextAttr(), 0x1E);
  con.SetTextColour(16 + 4);  // 16 or more: blink with the low four bits
  EXPECT_EQ(con.TextAttr(), 0x94);
  con.SetTextColour(7);  // below 16 switches blink off
  EXPECT_EQ(con.TextAttr(), 0x17);
  con.SetBackground(12);  // only 0-7
  EXPECT_EQ(con.TextAttr(), 0x47);
}

}  // namespace
}  // namespace inkpeek::ui
