#pragma once
// The cell screen: the single source of truth for what the sysop sees. The screens of fixed size
// are laid out on 80 x 25; the viewer and the lists take the window's own size.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace inkpeek {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
// The smallest window that is used.
constexpr int kMinCols = 80;
constexpr int kMinRows = 24;

struct ScreenSize {
  int cols = kScreenCols;
  int rows = kScreenRows;
  bool operator==(const ScreenSize&) const = default;
};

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
  Screen() : Screen(kScreenCols, kScreenRows) {}
  Screen(int cols, int rows) { Resize(cols, rows); }

  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  ScreenSize Size() const { return {cols_, rows_}; }
  // A blank screen of the new size (the cursor and the hints are kept).
  void Resize(int cols, int rows) {
    cols_ = cols < 1 ? 1 : cols;
    rows_ = rows < 1 ? 1 : rows;
    cells_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), Cell{});
  }

  // Columns 1-Cols(), rows 1-Rows(). Positions outside are ignored by Put and read as a blank by
  // At.
  const Cell& At(int x, int y) const {
    static const Cell kBlank{};
    if (!Inside(x, y)) return kBlank;
    return cells_[Index(x, y)];
  }
  void Put(int x, int y, Cell c) {
    if (Inside(x, y)) cells_[Index(x, y)] = c;
  }
  bool Inside(int x, int y) const { return x >= 1 && x <= cols_ && y >= 1 && y <= rows_; }
  void Clear(Cell c = Cell{}) { std::fill(cells_.begin(), cells_.end(), c); }

  // Cursor in absolute screen coordinates.
  int cursorX = 1;
  int cursorY = 1;
  bool cursorVisible = true;
  int cursorShape = 0;  // 0 underline, 1 block, 2 hidden: kept for OpenWindow/CloseWindow

  // Scrolls recorded since the terminal last presented the screen.
  std::vector<ScrollHint> scrollHints;

  // What fills a larger window around a screen of fixed size: its background.
  Cell surround{};

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(cols_) +
           static_cast<std::size_t>(x - 1);
  }
  int cols_ = kScreenCols;
  int rows_ = kScreenRows;
  std::vector<Cell> cells_;
};

}  // namespace inkpeek
