/*
 * Draws text, frames and windows as cells of `screen`, in columns and rows counted from 1; Present
 * hands the cells to the terminal, and the key reads call it before they wait. OpenWindow pushes
 * what it will cover onto a stack and CloseWindow puts the top entry back, so windows must close
 * in reverse order. The height of that stack also decides who hears of a resize: the reads compare
 * it with the height ResizeWatch recorded, and hold the change back while the two differ.
 */
#include "ui/kit.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace inkpeek::ui {
namespace {

struct FrameChars {
  std::uint8_t tl, tr, bl, br, h, v;
};

// Styles 0 to 4 pick a row of the table. Another number is itself the character drawn on all
// sides, so 42 gives a frame of asterisks.
FrameChars FrameFor(int style) {
  static constexpr std::array<FrameChars, 5> kStyles{{
      {' ', ' ', ' ', ' ', ' ', ' '},
      {218, 191, 192, 217, 196, 179},
      {201, 187, 200, 188, 205, 186},
      {214, 183, 211, 189, 196, 186},
      {213, 184, 212, 190, 205, 179},
  }};
  if (style >= 0 && style <= 4) return kStyles[static_cast<std::size_t>(style)];
  const auto c = static_cast<std::uint8_t>(style);
  return {c, c, c, c, c, c};
}

}  // namespace

bool GetKeyTakes(Key key) {
  // A key with a character passes whatever its scan code; the ranges below judge extended keys,
  // whose `ch` is 0.
  if (key.ch != 0) return true;
  const int scan = key.scan;
  return (scan >= Scan::kBackTab && scan <= 25) || (scan >= Scan::kAltA && scan <= 38) ||
         (scan >= Scan::kAltZ && scan <= 50) || (scan >= Scan::kF1 && scan <= Scan::kF10) ||
         (scan >= Scan::kHome && scan <= Scan::kPgUp) || scan == Scan::kLeft ||
         scan == Scan::kRight || (scan >= Scan::kEnd && scan <= 140);
}

Kit::Kit(Terminal& terminal) : console(screen, &terminal), terminal_(terminal) {}

void Kit::WriteAt(int x, int y, int fg, int bg, std::string_view text) {
  WriteAttr(x, y, Attr(fg, bg), text);
}

ScreenSize Kit::WindowSize() {
  const ScreenSize window = terminal_.WindowSize();
  return {std::max(window.cols, kMinCols), std::max(window.rows, kMinRows)};
}

void Kit::WriteAttr(int x, int y, std::uint8_t attr, std::string_view text) {
  const int cols = screen.Cols();
  if (text.size() > static_cast<std::size_t>(cols)) text = text.substr(0, cols);
  // Cells follow each other across row ends, as in screen memory.
  int pos = (y - 1) * cols + (x - 1);
  // On 80 columns, "abcd" at column 79 of row 1 starts at pos 78, so 'c' has pos 80 and lands in
  // column 1 of row 2. A start before the first cell writes nothing, and text reaching the end of
  // the screen stops there.
  for (char c : text) {
    if (pos < 0 || pos >= cols * screen.Rows()) break;
    screen.Put(pos % cols + 1, pos / cols + 1, Cell{static_cast<std::uint8_t>(c), attr});
    ++pos;
  }
}

void Kit::WriteCentred(int y, int fg, int bg, std::string_view text) {
  // On 80 columns the cap of 79 starts a full-width text at 40 - 39 = 1; a length of 80 would give
  // column 0.
  const int len = std::min<int>(static_cast<int>(text.size()), screen.Cols() - 1);
  WriteAt(screen.Cols() / 2 - len / 2, y, fg, bg, text);
}

// Four characters between columns 10 and 19 start at 10 + 6 / 2 = 13. A text wider than the span
// starts at `x1` and is not cut at `x2`.
void Kit::WriteBetween(int x1, int x2, int y, int fg, int bg, std::string_view text) {
  const int len = static_cast<int>(std::min<std::size_t>(text.size(), screen.Cols()));
  WriteAt(x1 + std::max(0, x2 - x1 + 1 - len) / 2, y, fg, bg, text);
}

void Kit::WriteAtCursor(std::string_view text, std::uint8_t attr) {
  if (text.size() > static_cast<std::size_t>(screen.Cols())) text = text.substr(0, screen.Cols());
  WriteAttr(screen.cursorX, screen.cursorY, attr, text);
  const int column = screen.cursorX + static_cast<int>(text.size());
  // The cursor is kept in screen columns but moved in columns of the console's window, hence the
  // subtraction. A text that ends in the last column leaves the cursor where it was.
  if (column <= screen.Cols())
    console.MoveCursor(column - console.WindowLeft() + 1, screen.cursorY - console.WindowTop() + 1);
}

void Kit::FillArea(int x1, int y1, int x2, int y2, int fg, int bg, std::uint8_t ch) {
  const Cell cell{ch, Attr(fg, bg)};
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) screen.Put(x, y, cell);
}

void Kit::DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  const FrameChars f = FrameFor(style);
  const std::uint8_t a = Attr(fg, bg);
  for (int x = x1 + 1; x < x2; ++x) {
    screen.Put(x, y1, {f.h, a});
    screen.Put(x, y2, {f.h, a});
  }
  for (int y = y1 + 1; y < y2; ++y) {
    screen.Put(x1, y, {f.v, a});
    screen.Put(x2, y, {f.v, a});
  }
  screen.Put(x1, y1, {f.tl, a});
  screen.Put(x2, y1, {f.tr, a});
  screen.Put(x1, y2, {f.bl, a});
  screen.Put(x2, y2, {f.br, a});
}

void Kit::OpenWindow(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  int frameStyle = style;
  bool shadow = false;
  // Styles 5 to 9 are frames 0 to 4 with a shadow, which falls one column to the left and one row
  // below. A box at column 1 has no room for it and goes without.
  if (style >= 5 && style <= 9) {
    frameStyle = style - 5;
    shadow = x1 > 1;
  }
  // The copy is taken before anything is drawn and takes in the shadow's column and row, so that
  // closing removes the shadow too.
  if (windows_.size() < kMaxSavedWindows) {
    SavedWindow w{shadow ? x1 - 1 : x1,
                  y1,
                  x2,
                  shadow ? y2 + 1 : y2,
                  {},
                  screen.cursorX,
                  screen.cursorY,
                  screen.cursorShape,
                  screen.cursorVisible};
    for (int y = w.y1; y <= w.y2; ++y)
      for (int x = w.x1; x <= w.x2; ++x) w.cells.push_back(screen.At(x, y));
    windows_.push_back(std::move(w));
  }
  FillArea(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fg, bg, ' ');
  DrawFrame(x1, y1, x2, y2, fg, bg, frameStyle);
  if (shadow) {
    const Cell s{219, Attr(shadowColour, Bg(Role::kShadow))};
    for (int y = y1 + 1; y <= y2 + 1; ++y) screen.Put(x1 - 1, y, s);
    // With the column above, the bottom row of a box over columns 10 to 20 is shadowed from 9 to
    // 18.
    for (int x = x1; x <= x2 - 2; ++x) screen.Put(x, y2 + 1, s);
  }
}

void Kit::CloseWindow() {
  if (windows_.empty()) return;
  const SavedWindow& w = windows_.back();
  std::size_t i = 0;
  // Same order, row by row, as OpenWindow pushed the cells; `i` depends on it.
  for (int y = w.y1; y <= w.y2; ++y)
    for (int x = w.x1; x <= w.x2; ++x) screen.Put(x, y, w.cells[i++]);
  screen.cursorX = w.cursorX;
  screen.cursorY = w.cursorY;
  screen.cursorShape = w.cursorShape;
  screen.cursorVisible = w.cursorVisible;
  // Popped last, because `w` refers to the entry this destroys.
  windows_.pop_back();
}

void Kit::MessageBox(int x, int y, int fg, int bg, int style, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(screen.Cols())) text = text.substr(0, screen.Cols());
  OpenWindow(x, y, x + static_cast<int>(text.size()) + 1, y + 2, fg, bg, style);
  WriteAt(x + 1, y + 1, fg, bg, text);
  // With the box on the saved stack, a resize does not end this wait; the screen below is told
  // later.
  GetKey();
  CloseWindow();
}

void Kit::RestoreScreenMode() {
  screen.Clear();
  screen.cursorX = 1;
  screen.cursorY = 1;
  screen.cursorVisible = true;
  console.SetTextAttr(AttrOf(Role::kPlainText));
  console.SetWindow(1, 1, screen.Cols(), screen.Rows());
  terminal_.Restore();
}

void Kit::Present() {
  terminal_.Present(screen);
  screen.scrollHints.clear();
}

// True when the reader must not see the resize. It is remembered only if some screen watches
// (depth not -1). For a watcher at depth 0 with one box open, 0 is not 1, so the change stays
// pending until a read after the box has closed.
bool Kit::HoldResize() {
  if (resizeDepth_ >= 0) resizePending_ = true;
  return !TakesResize();
}

Key Kit::ReadKey() {
  for (;;) {
    // A held resize is given before Present, so the old layout is not shown again first.
    if (resizePending_ && TakesResize()) {
      resizePending_ = false;
      return kResizedKey;
    }
    Present();
    const Key k = terminal_.ReadKey();
    if (!(k == kResizedKey) || !HoldResize()) {
      // HoldResize has just set the flag; left set, it would report the same change twice.
      if (k == kResizedKey) resizePending_ = false;
      return k;
    }
  }
}

// As ReadKey, the resize held the same way.
KeyOrPaste Kit::ReadKeyOrPaste() {
  for (;;) {
    if (resizePending_ && TakesResize()) {
      resizePending_ = false;
      return KeyOrPaste{kResizedKey};
    }
    Present();
    KeyOrPaste in = terminal_.ReadKeyOrPaste();
    // `key` counts only when nothing was pasted.
    const bool resized = !in.pasted && in.key == kResizedKey;
    if (!resized || !HoldResize()) {
      if (resized) resizePending_ = false;
      return in;
    }
  }
}

std::optional<Key> Kit::ReadKeyWithin(int ms) {
  if (resizePending_ && TakesResize()) return ReadKey();
  // The deadline is fixed once, so a held resize does not restart the wait: one that comes 200 ms
  // into 500 leaves 300.
  const std::int64_t until = terminal_.Milliseconds() + std::max(ms, 0);
  for (;;) {
    Present();
    const int left = static_cast<int>(std::max<std::int64_t>(until - terminal_.Milliseconds(), 0));
    const std::optional<Key> k = terminal_.ReadKeyWithin(left);
    if (!k || !(*k == kResizedKey) || !HoldResize()) {
      if (k && *k == kResizedKey) resizePending_ = false;
      return k;
    }
  }
}

Key Kit::GetKey() {
  for (;;) {
    const Key k = ReadKey();
    // The resize is let through by name, so a watching screen gets it whatever GetKeyTakes
    // answers.
    if (GetKeyTakes(k) || k == kResizedKey) return k;
  }
}

void Kit::Pause(int ms) {
  // Shows what was drawn so far before the wait begins.
  Present();
  terminal_.Pause(ms);
}

ScreenScope::ScreenScope(Kit& kit, ScreenSize size) : kit_(kit), before_(kit.screen.Size()) {
  Fit(size);
}

ScreenScope::~ScreenScope() {
  Fit(before_);
}

// At an unchanged size nothing is touched, not even cleared; this holds for the destructor's call
// too.
bool ScreenScope::Fit(ScreenSize size) {
  if (kit_.screen.Size() == size) return false;
  kit_.screen.Resize(size.cols, size.rows);
  kit_.screen.scrollHints.clear();
  // The window is widened first so that the clear covers the whole new screen.
  kit_.console.SetWindow(1, 1, size.cols, size.rows);
  kit_.console.ClearWindow();
  return true;
}

std::string PadRight(std::string_view s, int width, char ch) {
  // A negative width would turn into a huge size in the casts below; here it gives an empty
  // string.
  if (width < 0) width = 0;
  std::string out(s.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ch);
  return out;
}

// LastChars(3, "README") is "DME"; a count of 0 or less gives an empty string.
std::string LastChars(int n, std::string_view s) {
  if (n < 0) n = 0;
  if (s.size() <= static_cast<std::size_t>(n)) return std::string(s);
  return std::string(s.substr(s.size() - static_cast<std::size_t>(n)));
}

std::string StripChar(char where, char ch, std::string_view s) {
  std::string out(s);
  if (where == 'A' || where == 'a') {
    std::erase(out, ch);
    return out;
  }
  if (where == 'L' || where == 'l' || where == 'B' || where == 'b') {
    const auto first = out.find_first_not_of(ch);
    // A string of nothing but `ch` has no first other character and is emptied whole. With 'B'
    // both ends are cut but not the middle: dots stripped from "..a.b." leave "a.b".
    out.erase(0, first == std::string::npos ? out.size() : first);
  }
  if (where == 'R' || where == 'r' || where == 'B' || where == 'b') {
    const auto last = out.find_last_not_of(ch);
    out.erase(last == std::string::npos ? 0 : last + 1);
  }
  return out;
}

}  // namespace inkpeek::ui
