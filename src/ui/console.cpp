/*
 * Writes text and blanks into screen cells inside a rectangular window. The cursor lives in the
 * shared Screen in absolute, 1-based coordinates; MoveCursor, CursorColumn and CursorRow convert
 * to and from window-relative ones. WriteText hands its bytes one by one to WriteChar, which wraps
 * through LineFeed and so reaches ScrollUp on the bottom row. Full-width row moves also leave a
 * scroll hint beside the copied cells.
 */
#include "ui/console.h"

#include "screen/terminal.h"

namespace inkpeek::ui {

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  // A rejected window leaves the old one and the cursor untouched; equal corners pass, so one cell
  // is the smallest window.
  if (x1 < 1 || y1 < 1 || x2 > screen_.Cols() || y2 > screen_.Rows() || x1 > x2 || y1 > y2) return;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  screen_.cursorX = x1_;
  screen_.cursorY = y1_;
}

void Console::ClearWindow() {
  for (int y = y1_; y <= y2_; ++y)
    for (int x = x1_; x <= x2_; ++x) screen_.Put(x, y, Cell{' ', attr_});
  // A screen cleared whole is of that colour in the rest of a bigger window too.
  if (x1_ == 1 && y1_ == 1 && x2_ == screen_.Cols() && y2_ == screen_.Rows())
    screen_.surround = Cell{' ', attr_};
  screen_.cursorX = x1_;
  screen_.cursorY = y1_;
}

void Console::ClearLineEnd() {
  for (int x = screen_.cursorX; x <= x2_; ++x) screen_.Put(x, screen_.cursorY, Cell{' ', attr_});
}

void Console::InsertLine() {
  const int row = screen_.cursorY;
  // Runs from the bottom up so that each row is read before it is overwritten; top down, the
  // cursor's row would be repeated all the way down.
  for (int y = y2_; y > row; --y)
    for (int x = x1_; x <= x2_; ++x) screen_.Put(x, y, screen_.At(x, y - 1));
  for (int x = x1_; x <= x2_; ++x) screen_.Put(x, row, Cell{' ', attr_});
  // The hint's last value is -1 for rows moved down and 1 for rows moved up. On the window's last
  // row nothing moves, so no hint is added.
  if (x1_ == 1 && x2_ == screen_.Cols() && row < y2_) screen_.scrollHints.push_back({row, y2_, -1});
}

void Console::DeleteLine() {
  const int row = screen_.cursorY;
  for (int y = row; y < y2_; ++y)
    for (int x = x1_; x <= x2_; ++x) screen_.Put(x, y, screen_.At(x, y + 1));
  for (int x = x1_; x <= x2_; ++x) screen_.Put(x, y2_, Cell{' ', attr_});
  if (x1_ == 1 && x2_ == screen_.Cols() && row < y2_) screen_.scrollHints.push_back({row, y2_, 1});
}

void Console::MoveCursor(int x, int y) {
  const int ax = x1_ + x - 1;
  const int ay = y1_ + y - 1;
  if (x < 1 || y < 1 || ax > x2_ || ay > y2_) return;
  screen_.cursorX = ax;
  screen_.cursorY = ay;
}

int Console::CursorColumn() const {
  return screen_.cursorX - x1_ + 1;
}
int Console::CursorRow() const {
  return screen_.cursorY - y1_ + 1;
}

void Console::SetTextColour(int colour) {
  const int blink = colour >= 16 ? 0x80 : 0;
  // Colour 20 on attribute 0x17 keeps background 0x10, takes 4 as the foreground and sets 0x80,
  // giving 0x94.
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (colour & 0x0F) | blink);
}

void Console::SetBackground(int colour) {
  // The mask 0x8F keeps blink and foreground; only three bits of the colour count, so 9 gives
  // background 1.
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void Console::ScrollUp() {
  for (int y = y1_; y < y2_; ++y)
    for (int x = x1_; x <= x2_; ++x) screen_.Put(x, y, screen_.At(x, y + 1));
  for (int x = x1_; x <= x2_; ++x) screen_.Put(x, y2_, Cell{' ', attr_});
  if (x1_ == 1 && x2_ == screen_.Cols() && y1_ < y2_) screen_.scrollHints.push_back({y1_, y2_, 1});
}

void Console::LineFeed() {
  if (screen_.cursorY < y2_)
    ++screen_.cursorY;
  else
    ScrollUp();
}

void Console::WriteChar(std::uint8_t c) {
  switch (c) {
    case 7:
      if (terminal_) terminal_->Bell();
      return;
    case 8:
      if (screen_.cursorX > x1_) --screen_.cursorX;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      screen_.cursorX = x1_;
      return;
    default:
      break;
  }
  screen_.Put(screen_.cursorX, screen_.cursorY, Cell{c, attr_});
  // The wrap comes right after the last column is filled, so a glyph in the bottom-right cell
  // scrolls the window at once.
  if (++screen_.cursorX > x2_) {
    screen_.cursorX = x1_;
    LineFeed();
  }
}

void Console::PutGlyph(int x, std::uint8_t c, std::uint8_t attr) {
  const int ax = x1_ + x - 1;
  if (x < 1 || ax > x2_) return;
  screen_.Put(ax, screen_.cursorY, Cell{c, attr});
}

void Console::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void Console::NewLine() {
  screen_.cursorX = x1_;
  LineFeed();
}

}  // namespace inkpeek::ui
