#pragma once
// The 80 x 25 cell screen: the single source of truth for what the sysop sees.
#include <array>
#include <cstdint>
#include <vector>

namespace inkpeek {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

// DOS colour numbers 0-7 to ANSI ones and back (DOS 1 is blue, ANSI 1 is red): the swap is its
// own inverse. The bright colours 8-15 are the same plus 8 on both sides.
inline constexpr std::array<int, 8> kDosAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// A DOS attribute: background * 16 + foreground, bit 7 blink.
constexpr std::uint8_t Attr(int fg, int bg) {
  return static_cast<std::uint8_t>(((bg & 0x07) << 4) | (fg & 0x0F));
}

struct Cell {
  std::uint8_t ch = ' ';     // code page 437 byte
  std::uint8_t attr = 0x07;  // light grey on black
  bool operator==(const Cell&) const = default;
};

// A scroll of rows top..bottom (1-based, inclusive) by `lines`: positive moves the text up.
// Recorded so that a terminal can send a region scroll instead of repainting the rows.
struct ScrollHint {
  int top;
  int bottom;
  int lines;
};

class Screen {
 public:
  Screen() { Clear(); }

  // Columns 1-80, rows 1-25. Positions outside are ignored by Put and read as a blank by At.
  const Cell& At(int x, int y) const {
    static const Cell kBlank{};
    if (!Inside(x, y)) return kBlank;
    return cells_[Index(x, y)];
  }
  void Put(int x, int y, Cell c) {
    if (Inside(x, y)) cells_[Index(x, y)] = c;
  }
  static bool Inside(int x, int y) {
    return x >= 1 && x <= kScreenCols && y >= 1 && y <= kScreenRows;
  }
  void Clear(Cell c = Cell{}) { cells_.fill(c); }

  // Cursor in absolute screen coordinates.
  int cursorX = 1;
  int cursorY = 1;
  bool cursorVisible = true;
  int cursorShape = 0;  // 0 underline, 1 block, 2 hidden: kept for OpenWindow/CloseWindow

  // Scrolls recorded since the terminal last presented the screen.
  std::vector<ScrollHint> scrollHints;

 private:
  static int Index(int x, int y) { return (y - 1) * kScreenCols + (x - 1); }
  std::array<Cell, kScreenCols * kScreenRows> cells_{};
};

}  // namespace inkpeek
