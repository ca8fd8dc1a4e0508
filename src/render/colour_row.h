#pragma once
// A line of game text on one row of the console window, however long the line is: the row shows
// the columns from `left` on, as many as the window is wide, and marks the edge where the line
// goes on beyond it. Nothing wraps onto the row below.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "render/colour_text.h"
#include "ui/kit.h"

namespace inkpeek::render {

// Where a run of shown characters lies on the line: columns [begin, end) from 0.
struct ColumnRange {
  std::size_t begin;
  std::size_t end;
};

struct RowLook {
  std::size_t left = 0;                // columns of the line hidden at the left edge
  std::uint8_t markAttr = 0;           // the characters of `marked`
  std::span<const ShownRange> marked;  // in order, not overlapping
  std::uint8_t edgeAttr = 0;           // the marks at an edge the line goes on beyond
};

// The mark in the last column of a row whose line goes on past the right edge, and in the first
// column of one with text hidden at the left.
inline constexpr char kMoreRight = '>';
inline constexpr char kMoreLeft = '<';

// Writes `text` on the cursor's row from the window's first column: its codes set the console's
// foreground as WriteColoured's do, the whole line's (hidden parts too, so the colour the line
// leaves does not depend on how far it is scrolled), a backspace steps one column back and a
// bell rings. The cursor stays on the row, after the last character where that is shown.
// Returns how many columns the whole line takes.
std::size_t WriteColouredRow(ui::Kit& kit, std::string_view text, const RowLook& look);

// How many columns the whole of `text` takes on a row.
std::size_t ColouredWidth(std::string_view text);

// The columns that the shown characters `range` of `text` take.
ColumnRange ColumnsOf(std::string_view text, ShownRange range);

}  // namespace inkpeek::render
