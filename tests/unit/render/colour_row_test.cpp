/*
 * Writes coloured lines into a window with WriteColouredRow and compares the cells, the returned
 * width and the colour left behind. A backtick and the character after it form a code that takes
 * no column. The first table scrolls lines sideways and looks for the edge marks; later tests
 * cover the cursor, the bell and marked ranges, and ColumnsOf turns a range of shown characters
 * into columns. Each writing case builds its own terminal and stage, so nothing carries over
 * between cases.
 */
#include "render/colour_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/render_stage.h"
#include "support/scripted_terminal.h"

namespace inkpeek::render {
namespace {

using testing::RowText;
using testing::ScriptedTerminal;

// Both have a background other than black, while the cases write their text on black, so neither
// can be mistaken for a text colour.
constexpr std::uint8_t kMark = 0x70;
constexpr std::uint8_t kEdge = 0x1F;

// A row of ten columns (window columns 11-20 of row 5), so that the cases stay short.
struct RowCase {
  const char* name;
  std::string text;
  std::size_t left;
  std::vector<ShownRange> marks;
  std::string row;    // the ten cells' characters
  // The letter e is read as the edge mark before hex is tried, so a case here cannot express
  // foreground 14.
  std::string attrs;  // one letter a cell: m the mark, e an edge mark, else the foreground in hex
  std::size_t width;  // what the writer says the whole line takes
  std::uint8_t endAttr;
};

TEST(WriteColouredRow, ShowsTheColumnsFromLeftAndMarksTheEdgesTheLineGoesOnBeyond) {
  // left and the marks count from 0. For the 20-column line at left 5 the row covers columns 5-14,
  // which hold 5 to E; the first and last cells give way to the edge marks, leaving <6789ABCD>.
  // The mark {8, 12} ends before 12 and lands on cells 3-6 of the row. A right edge mark needs
  // text past the last cell: at left 0, 10 columns have none and 11 have one.
  const RowCase cases[] = {
      {"a short line as the console writes it",
       "ab`2cd",
       0,
       {},
       "abcd      ",
       "7722777777",
       4,
       0x02},
      {"as wide as the row: no mark", "0123456789", 0, {}, "0123456789", "7777777777", 10, 0x07},
      {"one wider: the last column marked",
       "0123456789A",
       0,
       {},
       "012345678>",
       "777777777e",
       11,
       0x07},
      {"scrolled: marks at both edges",
       "0123456789ABCDEFGHIJ",
       5,
       {},
       "<6789ABCD>",
       "e77777777e",
       20,
       0x07},
      {"scrolled to its end", "0123456789ABCDE", 5, {}, "<6789ABCDE", "e777777777", 15, 0x07},
      {"scrolled past a short line: the left mark alone",
       "abc",
       5,
       {},
       "<         ",
       "e777777777",
       3,
       0x07},
      {"an empty line shows nothing scrolled", "", 5, {}, "          ", "7777777777", 0, 0x07},
      // The hidden part's codes colour what follows, and the colour the line leaves.
      {"codes before the edge colour the shown part",
       "`4abcdef`5gh",
       3,
       {},
       "<efgh     ",
       "e445577777",
       8,
       0x05},
      {"codes past the edge still count",
       "0123456789AB`3",
       0,
       {},
       "012345678>",
       "777777777e",
       12,
       0x03},
      {"a mark past the left edge",
       "0123456789ABCDEF",
       5,
       {{8, 12}},
       "<6789ABCD>",
       "e77mmmm77e",
       16,
       0x07},
      {"a backspace steps back a column", "ab\bc", 0, {}, "ac        ", "7777777777", 2, 0x07},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal term;
    testing::RenderStage app(term);
    app.kit.console.SetWindow(11, 5, 20, 5);
    app.kit.console.SetTextAttr(0x07);
    // Cleared only after the attribute is set, since the cases expect 0x07 in the blank cells past
    // the text.
    app.kit.console.ClearWindow();
    const std::size_t width = WriteColouredRow(app.kit, c.text, {c.left, kMark, c.marks, kEdge});
    EXPECT_EQ(width, c.width);
    // Measuring alone must agree with writing: both count the whole line, whatever left and the
    // window hide.
    EXPECT_EQ(ColouredWidth(c.text), c.width);
    EXPECT_EQ(RowText(app.kit.screen, 5, 11, 20), c.row);
    for (std::size_t i = 0; i < c.attrs.size(); ++i) {
      const char a = c.attrs[i];
      const std::uint8_t want =
          a == 'm'   ? kMark
          : a == 'e' ? kEdge
                     : static_cast<std::uint8_t>(std::stoi(std::string(1, a), nullptr, 16));
      EXPECT_EQ(app.kit.screen.At(11 + static_cast<int>(i), 5).attr, want) << "column " << i + 1;
    }
    EXPECT_EQ(app.kit.console.TextAttr(), c.endAttr);
    EXPECT_EQ(app.kit.console.CursorRow(), 1) << "nothing wraps or scrolls";
    EXPECT_EQ(app.kit.screen.At(10, 5), Cell{}) << "nothing left of the window";
    EXPECT_EQ(app.kit.screen.At(21, 5), Cell{}) << "nothing right of the window";
  }
}

TEST(WriteColouredRow, LeavesTheCursorAfterTheTextAndRingsItsBells) {
  ScriptedTerminal term;
  testing::RenderStage app(term);
  app.kit.console.SetWindow(1, 1, 10, 2);
  // The bell takes no column: the four letters fill columns 1-4 and the cursor stands at 5.
  WriteColouredRow(app.kit, "ab\acd", {});
  EXPECT_EQ(app.kit.console.CursorColumn(), 5);
  EXPECT_EQ(app.kit.console.CursorRow(), 1);
  app.kit.Present();
  EXPECT_EQ(term.bells, 1);
  // A full row leaves the cursor in its last column: a line end after it goes to the next row
  // and no further.
  WriteColouredRow(app.kit, std::string(30, 'x'), {});
  EXPECT_EQ(app.kit.console.CursorColumn(), 10);
  app.kit.console.NewLine();
  EXPECT_EQ(app.kit.console.CursorRow(), 2);
}

// Marks are counted in shown characters; a code inside a mark still colours what follows it.
TEST(WriteColouredRow, WritesTheMarkedCharactersInTheMarkColour) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<ShownRange> marks;
    std::string attrs;  // one letter a cell: m the mark, or the hex digit of the foreground
  };
  // A range ends before its second number. In ab`2cd`3ef the mark {1, 4} covers b, c and d, so the
  // colour of code 2 is never seen, yet code 3 still colours e and f.
  const Case cases[] = {
      {"no marks", "ab`2cd", {}, "7722"},
      {"a mark inside one piece", "abcdef", {{1, 3}}, "7mm777"},
      {"a mark across a code", "ab`2cd`3ef", {{1, 4}}, "7mmm33"},
      {"a code right before and after a mark", "a`4bc`5d", {{1, 3}}, "7mm5"},
      {"two marks, one at each end", "abcdef", {{0, 2}, {4, 6}}, "mm77mm"},
      {"a mark past the text", "abc", {{2, 9}}, "77m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal term;
    testing::RenderStage app(term);
    app.kit.console.SetTextAttr(0x07);
    WriteColouredRow(app.kit, c.text, {0, kMark, c.marks, kEdge});
    EXPECT_EQ(RowText(app.kit.screen, 1, 1, static_cast<int>(c.attrs.size())),
              StripColourCodes(c.text));
    for (std::size_t i = 0; i < c.attrs.size(); ++i) {
      const std::uint8_t want =
          c.attrs[i] == 'm'
              ? kMark
              : static_cast<std::uint8_t>(std::stoi(std::string(1, c.attrs[i]), nullptr, 16));
      EXPECT_EQ(app.kit.screen.At(static_cast<int>(i) + 1, 1).attr, want) << "column " << i + 1;
    }
    EXPECT_NE(app.kit.console.TextAttr(), kMark) << "the mark colour does not stay";
  }
}

TEST(ColumnsOf, GivesTheColumnsOfShownCharacters) {
  struct Case {
    const char* name;
    std::string text;
    ShownRange range;
    std::size_t begin, end;
  };
  // Columns count from 0 and the end is exclusive. A backspace counts as a character but moves one
  // column back: in abc\bde, d and e are characters 4 and 5 and stand in columns 2 and 3. A range
  // wholly past the text comes out empty, at the text's end.
  const Case cases[] = {
      {"plain", "abcdef", {2, 4}, 2, 4},
      {"codes take no column", "`2ab`3cd", {2, 4}, 2, 4},
      {"a backspace steps back", "abc\bde", {4, 6}, 2, 4},
      {"past the text", "abc", {5, 7}, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColumnRange got = ColumnsOf(c.text, c.range);
    EXPECT_EQ(got.begin, c.begin);
    EXPECT_EQ(got.end, c.end);
  }
}

}  // namespace
}  // namespace inkpeek::render
