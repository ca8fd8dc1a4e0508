#pragma once
// Text-console semantics on the cell screen: a window, a window-relative cursor, a text
// attribute, and text written at the cursor with wrap at the window's right edge and scroll at
// its bottom.
#include <cstdint>
#include <string_view>

#include "screen/screen.h"

namespace inkpeek {
class Terminal;
}  // namespace inkpeek

namespace inkpeek::ui {

class Console {
 public:
  Console(Screen& screen, Terminal* terminal) : screen_(screen), terminal_(terminal) {}

  // Absolute columns and rows; an invalid window is ignored. The cursor goes to its top-left.
  void SetWindow(int x1, int y1, int x2, int y2);
  int WindowLeft() const { return x1_; }
  int WindowTop() const { return y1_; }
  int WindowRight() const { return x2_; }
  int WindowBottom() const { return y2_; }

  // Blanks in the current attribute; the cursor to the window's top-left.
  void ClearWindow();
  // From the cursor to the window's right edge.
  void ClearLineEnd();
  // Rows from the cursor's row down move one down (the last is lost); the cursor's row is blanked.
  void InsertLine();
  // The cursor's row is removed, the rows below move up, the last row is blanked.
  void DeleteLine();

  // Window-relative; a position outside the window is ignored.
  void MoveCursor(int x, int y);
  int CursorColumn() const;
  int CursorRow() const;

  // Foreground 0-15 with the background kept; 16 or more sets the blink bit with the low four
  // bits as the colour, below 16 switches blink off.
  void SetTextColour(int colour);
  void SetBackground(int colour);
  std::uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(std::uint8_t attr) { attr_ = attr; }

  // 7 bell, 8 backspace, 10 line feed, 13 carriage return; every other byte is a glyph.
  void WriteText(std::string_view text);
  void WriteChar(std::uint8_t c);
  // A glyph in `attr` at window column `x` of the cursor's row; the cursor and the text attribute
  // stay and nothing wraps or scrolls. Outside the window it is ignored.
  void PutGlyph(int x, std::uint8_t c, std::uint8_t attr);
  void NewLine();  // carriage return and line feed

 private:
  void LineFeed();
  void ScrollUp();

  Screen& screen_;
  Terminal* terminal_;
  int x1_ = 1, y1_ = 1, x2_ = kScreenCols, y2_ = kScreenRows;
  std::uint8_t attr_ = 0x07;
};

}  // namespace inkpeek::ui
