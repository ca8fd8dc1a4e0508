#pragma once
// The screen as sent to a real terminal: a copy of the cells it shows, its colours, cursor and
// scroll region, and the shortest terminfo output that turns it into the next screen.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "screen/screen.h"

namespace inkpeek::tty {

enum class ColourMode { kSixteen, kEightBold, kNone };

// The terminfo strings and flags the writer uses; an empty string is one the terminal lacks.
// Parameterised strings are kept unexpanded.
struct TerminalCaps {
  ColourMode colours = ColourMode::kNone;
  bool backColourErase = false;  // bce: erasing fills with the current background colour
  bool autoMargin = false;       // am
  bool lateWrap = false;         // xenl: the wrap after the last column waits for the next glyph
  std::string cup, hpa, vpa, cuf, cuf1, cub, cub1, cuu1, cud1, cr;
  std::string clear, el, csr, ind, indn, ri, rin, rep;
  std::string sgr0, setaf, setab, bold, blink, rev;
  std::string civis, cnorm, bel;
};

// The capabilities of the terminal set up with setupterm.
TerminalCaps ReadTerminalCaps();

// A string capability of that terminal without its padding; empty when the terminal lacks it.
std::string TerminfoString(const char* name);

// `cap` with its parameters filled in, without padding; empty when `cap` is.
std::string ExpandTerminfo(const std::string& cap, int a, int b = 0);

class ScreenWriter {
 public:
  // `glyphs` are the bytes each code page 437 byte goes out as: printable, one column wide.
  ScreenWriter(TerminalCaps caps, const std::array<std::string, 256>& glyphs);
  ScreenWriter(const ScreenWriter&) = delete;
  ScreenWriter& operator=(const ScreenWriter&) = delete;

  const TerminalCaps& Caps() const { return caps_; }

  // Nothing is known of what the terminal shows (start, resize, back from a child program): the
  // next Draw clears it and draws every cell.
  void Invalidate();

  // Appends to `out` what turns the terminal (`cols` x `rows`, at least the screen's size) into
  // `screen`, the rest of it black. Scroll hints go out as region scrolls where that is shorter.
  void Draw(const Screen& screen, int cols, int rows, std::string& out);

  // Appends a cleared screen with `text` from the top-left, wrapped at the right edge, and no
  // cursor. The next Draw starts again from a cleared screen.
  void Notice(std::string_view text, int cols, int rows, std::string& out);

  // Appends what leaves the terminal plain for the shell or a child program: the whole screen as
  // the scroll region, no colours or attributes, the cursor visible at the top-left. Everything
  // is unknown afterwards.
  void Release(int rows, std::string& out);

 private:
  // The terminal's current colours and attributes; colours as DOS numbers, -1 the default.
  struct Pen {
    bool known = false;
    std::int8_t fg = -1;
    std::int8_t bg = -1;
    bool bold = false;
    bool blink = false;
    bool rev = false;
    bool operator==(const Pen&) const = default;
  };
  // Never a glyph's key (a space is always a blank) nor a blank's.
  static constexpr std::uint16_t kUnknown = 0x20FF;
  using Keys = std::vector<std::uint16_t>;

  // The parameterised strings whose expansions are kept, and how big a parameter may be for it.
  static constexpr std::size_t kExpandable = 11;
  static constexpr int kMaxParam = 2048;
  static constexpr std::size_t kMaxExpansions = 256;

  Pen MakePen(std::uint8_t attr) const;
  std::uint16_t BlankKeyOf(const Pen& pen) const;
  std::uint16_t Key(Cell cell) const;
  std::uint16_t EraseKey() const;
  bool CanErase(Cell blank) const;
  void SetPen(const Pen& want, bool blankOnly);

  std::string Cup(int x, int y) const;
  std::string Param(const std::string& cap, int a, int b = 0) const;
  std::string RepTail(int more) const;
  bool CanLineDown(int row) const;
  bool CanLineUp(int row) const;
  bool WriteThrough(int from, int to, int y, std::string& text) const;
  std::optional<std::string> Horizontal(int from, int to, int y) const;
  void MoveTo(int x, int y);
  void Advance(int n);
  void PutCell(int x, int y, Cell cell);
  int PutRun(int x, int y, int limit);
  const Cell* Row(int y) const;
  bool RowAsDrawn(int y, int from) const;
  void DrawRow(int y);
  void DrawChangedRow(int y);
  void ClearAll();
  void PaintOutside();
  void ApplyScrolls(const std::vector<ScrollHint>& hints);
  int RowCost(int y) const;
  void Scroll(int top, int bottom, int lines);
  bool ScrollsPossible() const;

  std::uint16_t& Shown(int x, int y) {
    return shown_[static_cast<std::size_t>((y - 1) * sc_ + (x - 1))];
  }
  // The copies follow the size of the screen drawn: a new size makes everything unknown.
  void Fit(const Screen& screen);
  std::uint16_t Want(int x, int y) const {
    return y == rowY_ ? rowWant_[x - 1] : Key(screen_->At(x, y));
  }

  TerminalCaps caps_;
  // The bytes of each code page 437 byte's glyph (UTF-8 needs at most 3 for these).
  struct Glyph {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
  };
  std::array<Glyph, 256> glyphs_{};
  std::array<bool, 256> blank_{};
  // By attribute: the pen, the key of a blank, the pen's part of a glyph's key.
  std::array<Pen, 256> pens_{};
  std::array<std::uint16_t, 256> blankKeys_{};
  std::array<std::uint8_t, 256> penBits_{};
  bool repOk_ = false;
  // The colours as DOS numbers: foregrounds 0-15, backgrounds 0-7.
  std::array<std::string, 16> setaf_;
  std::array<std::string, 8> setab_;
  // By string, first and second parameter (11 bits each).
  mutable std::unordered_map<std::uint32_t, std::string> expanded_;

  // What the terminal shows of the screen's cells, as keys (kUnknown where it is not known).
  Keys shown_{};
  // The cells last drawn, and the rows whose cells all show as drawn: those need no look at
  // their keys while their cells stay the same.
  std::vector<Cell> drawn_;
  std::vector<bool> clean_;
  // The keys of the row being drawn.
  std::vector<std::uint16_t> rowWant_;
  // The size of the screen the copies are of.
  int sc_ = kScreenCols;
  int sr_ = kScreenRows;
  int rowY_ = 0;
  bool needClear_ = true;
  Pen pen_;
  bool cursorKnown_ = false;
  bool wrapPending_ = false;  // a glyph went into the last column; the cursor waits there
  int cursorX_ = 1;
  int cursorY_ = 1;
  bool regionKnown_ = false;
  int regionTop_ = 1;
  int regionBottom_ = 1;
  int cursorVisible_ = -1;  // -1 unknown

  // Set during Draw and Notice.
  const Screen* screen_ = nullptr;
  std::string* out_ = nullptr;
  int cols_ = kScreenCols;
  int rows_ = kScreenRows;
};

}  // namespace inkpeek::tty
