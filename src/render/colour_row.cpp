/*
 * Lays a line of coloured game text of any length onto one row, placing each glyph by its computed
 * column instead of streaming it. One walker counts columns for drawing, for measuring and for
 * turning a range of shown characters into columns, so the three agree on where a character lies.
 * While drawing, colour codes change the console's text colour, and unmarked glyphs take the
 * attribute read back from it.
 */
#include "render/colour_row.h"

#include <algorithm>
#include <optional>

namespace inkpeek::render {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;

struct Walked {
  std::size_t widest = 0;  // columns the line takes
  std::size_t end = 0;     // the column after the last character
};

// Walks `text` as a row shows it: `onCode` gets each code's colour and `onChar` each shown
// character (a bell and a backspace too) with its index among them and the column it is at.
template <typename OnCode, typename OnChar>
Walked Walk(std::string_view text, OnCode onCode, OnChar onChar) {
  Walked walked;
  std::size_t shown = 0;
  SplitWholeAtCodes(
      text, false,
      [&](std::string_view piece) {
        for (const char ch : piece) {
          const auto c = static_cast<std::uint8_t>(ch);
          onChar(shown++, walked.end, c);
          if (c == kBackspace) {
            // Stops at column 0 and leaves the widest column alone. For "ab", a backspace and "c",
            // the c lands on the b at column 1 and both counts finish at 2.
            if (walked.end > 0) --walked.end;
          } else if (c != kBell) {
            walked.widest = std::max(walked.widest, ++walked.end);
          }
        }
      },
      onCode);
  return walked;
}

}  // namespace

std::size_t WriteColouredRow(ui::Kit& kit, std::string_view text, const RowLook& look) {
  ui::Console& console = kit.console;
  const std::size_t width =
      static_cast<std::size_t>(console.WindowRight() - console.WindowLeft() + 1);
  const std::size_t right = look.left + width;
  const auto put = [&](std::size_t column, std::uint8_t c, std::uint8_t attr) {
    console.PutGlyph(static_cast<int>(column - look.left) + 1, c, attr);
  };
  std::size_t mark = 0;
  const Walked walked = Walk(
      text, [&](int colour) { console.SetTextColour(colour); },
      [&](std::size_t shown, std::size_t column, std::uint8_t c) {
        if (c == kBell) console.WriteChar(c);
        if (c == kBell || c == kBackspace || column < look.left || column >= right) return;
        while (mark < look.marked.size() && look.marked[mark].end <= shown) ++mark;
        const bool inMark = mark < look.marked.size() && look.marked[mark].begin <= shown;
        put(column, c, inMark ? look.markAttr : console.TextAttr());
      });
  if (look.left > 0 && walked.widest > 0) put(look.left, kMoreLeft, look.edgeAttr);
  // Drawn after the walk so that it covers the glyph there. At left 0 and width 80, a line of 80
  // columns gets no mark and one of 81 does.
  if (walked.widest > right) put(right - 1, kMoreRight, look.edgeAttr);
  // Compared first because the subtraction is unsigned. With left 10 and end 15 the cursor goes to
  // window column 6.
  const std::size_t after = walked.end > look.left ? walked.end - look.left + 1 : 1;
  console.MoveCursor(static_cast<int>(std::min(after, width)), console.CursorRow());
  return walked.widest;
}

std::size_t ColouredWidth(std::string_view text) {
  return Walk(
             text, [](int) {}, [](std::size_t, std::size_t, std::uint8_t) {})
      .widest;
}

ColumnRange ColumnsOf(std::string_view text, ShownRange range) {
  std::optional<ColumnRange> columns;
  std::optional<std::size_t> start;  // where the range's first character is, glyph or not
  const Walked walked = Walk(
      text, [](int) {},
      [&](std::size_t shown, std::size_t column, std::uint8_t c) {
        if (shown == range.begin) start = column;
        if (shown < range.begin || shown >= range.end || c == kBell || c == kBackspace) return;
        if (!columns) columns = ColumnRange{column, column + 1};
        // After a backspace a later character can lie further left, so both ends may still grow.
        columns->begin = std::min(columns->begin, column);
        columns->end = std::max(columns->end, column + 1);
      });
  if (columns) return *columns;
  // No glyph in the range: the result is empty, at its first character or else at the line's end.
  const std::size_t at = start.value_or(walked.end);
  return {at, at};
}

}  // namespace inkpeek::render
