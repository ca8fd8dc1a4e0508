// ScreenWriter against an emulated terminal: for terminal types from the system's terminfo, a
// seeded run of screens goes out through the writer into libvterm, and after every update each
// cell's glyph and colours and the cursor must be what the screen says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "e2e/escape_scan.h"
#include "screen/cp437.h"
#include "screen/screen.h"
#include "tty/tty_output.h"

// Last, and without two of its macros: <term.h> makes every capability's long name a macro,
// `lines` among them, which would rewrite ScrollHint::lines below.
#include <term.h>
#undef lines
#undef columns

namespace inkpeek::tty {
namespace {

using inkpeek::Screen;

constexpr int kCols = kScreenCols;
constexpr int kRows = kScreenRows;
constexpr int kSteps = 400;
constexpr std::uint32_t kSeed = 0x1b5c0de;

// DOS colour numbers 0-7 to ANSI ones.
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Escaped(std::string_view bytes, std::size_t limit = 2500) {
  std::string out;
  for (char ch : bytes.substr(0, limit)) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1b) {
      out += "\\E";
    } else if (b < 0x20) {
      out += '^';
      out += static_cast<char>(b + 0x40);
    } else {
      out += ch;
    }
  }
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// The palette index of a cell's colour: -1 the terminal's default, -2 a direct colour.
int Index(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
}

// The terminfo entry `name` set up as the current terminal (on /dev/null): ReadTerminalCaps and
// the writer's expansion of parameterised strings read it.
class Terminfo {
 public:
  explicit Terminfo(const char* name) : fd_(open("/dev/null", O_WRONLY | O_CLOEXEC)) {
    int err = 0;
    if (fd_ >= 0 && setupterm(name, fd_, &err) == 0) term_ = cur_term;
  }
  ~Terminfo() {
    if (term_ != nullptr) del_curterm(term_);
    if (fd_ >= 0) close(fd_);
  }
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;
  bool Found() const { return term_ != nullptr; }

 private:
  int fd_;
  TERMINAL* term_ = nullptr;
};

// libvterm as the terminal, with corrections on the way in. This libvterm ignores the repeat
// sequence (CSI n b) that xterm-like terminals have: it becomes the glyphs it repeats, but only
// after an ASCII glyph, since some terminals (tmux) repeat nothing after a UTF-8 one. It lets
// cursor up/down (CSI n A/B) pass the scroll region's margins, where DEC terminals and xterm stop
// the cursor at the margin when it starts inside the region: those are clamped. And it always
// erases in the current background; a terminal without bce erases in its default one, so for
// such a terminal every erase and scroll goes in with the background and reverse video off.
class Emulator {
 public:
  Emulator(int cols, int rows, bool backColourErase)
      : vt_(vterm_new(rows, cols)), cols_(cols), rows_(rows), bce_(backColourErase) {
    vterm_set_utf8(vt_, 1);
    // Answers to queries (none are expected) are dropped.
    vterm_output_set_callback(
        vt_, [](const char*, size_t, void*) {}, nullptr);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Emulator::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
    bottom_ = rows;
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  void Resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    vterm_set_size(vt_, rows, cols);
    top_ = 1;
    bottom_ = rows;
  }

  void Feed(std::string_view bytes) {
    std::string& out = out_;
    for (char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      switch (scan_.Take(ch)) {
        case testing::EscapeScan::Piece::kNone:
          break;
        case testing::EscapeScan::Piece::kText:
          if (b == '\n' || b == 0x0b || b == 0x0c) {
            // A line feed on the region's bottom row scrolls it.
            Flush();
            out += CursorY() == bottom_ ? Erasing(std::string(1, ch)) : std::string(1, ch);
          } else {
            out += ch;
          }
          break;
        case testing::EscapeScan::Piece::kEscape: {
          // Index and next line on the bottom row, reverse index on the top row: scrolls.
          Flush();
          const bool scrolls = ((ch == 'D' || ch == 'E') && CursorY() == bottom_) ||
                               (ch == 'M' && CursorY() == top_);
          out += scrolls ? Erasing(scan_.Sequence()) : scan_.Sequence();
          break;
        }
        case testing::EscapeScan::Piece::kCsi:
          Flush();  // the cursor must be where these bytes leave it
          out += Csi();
          break;
        case testing::EscapeScan::Piece::kString:
          out += ch;
          break;
      }
    }
    Flush();
  }

  bool MidSequence() const { return scan_.MidSequence(); }

  VTermScreenCell CellAt(int x, int y) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
    return cell;
  }
  int CursorX() const { return Cursor().col + 1; }
  int CursorY() const { return Cursor().row + 1; }
  bool CursorVisible() const { return cursorVisible_; }
  VTermState* State() const { return vterm_obtain_state(vt_); }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<Emulator*>(user)->cursorVisible_ = val->boolean != 0;
    }
    return 1;
  }

  void Flush() {
    if (!out_.empty()) vterm_input_write(vt_, out_.data(), out_.size());
    out_.clear();
  }

  // `sequence`, which erases or scrolls, as this terminal does it.
  std::string Erasing(const std::string& sequence) const {
    if (bce_) return sequence;
    VTermValue bg{};
    VTermValue reverse{};
    vterm_state_get_penattr(State(), VTERM_ATTR_BACKGROUND, &bg);
    vterm_state_get_penattr(State(), VTERM_ATTR_REVERSE, &reverse);
    const int index = Index(bg.color);
    return "\x1b[49;27m" + sequence +
           (index >= 0 ? "\x1b[48;5;" + std::to_string(index) + "m" : "\x1b[49m") +
           (reverse.boolean ? "\x1b[7m" : "");
  }

  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(State(), &pos);
    return pos;
  }

  std::string Csi() {
    const std::string& sequence = scan_.Sequence();
    const char final = sequence.back();
    const std::string params = sequence.substr(2, sequence.size() - 3);
    if (params.find_first_not_of("0123456789;") != std::string::npos) return sequence;
    std::vector<int> p(1, 0);
    for (char c : params) {
      if (c == ';') {
        p.push_back(0);
      } else {
        p.back() = p.back() * 10 + (c - '0');
      }
    }
    auto arg = [&](std::size_t i, int otherwise) {
      return i < p.size() && p[i] > 0 ? p[i] : otherwise;
    };
    switch (final) {
      case 'b':
        return scan_.Repeat(arg(0, 1));
      case 'r':
        top_ = arg(0, 1);
        bottom_ = std::min(arg(1, rows_), rows_);
        if (top_ >= bottom_) {
          top_ = 1;
          bottom_ = rows_;
        }
        return sequence;
      case 'A':
      case 'B': {
        const int row = CursorY();
        int n = arg(0, 1);
        if (row >= top_ && row <= bottom_) {
          n = std::min(n, final == 'A' ? row - top_ : bottom_ - row);
        }
        // Held at the margin: the move still ends a pending wrap, as a move to where it is does.
        if (n == 0) return "\x1b[" + std::to_string(row) + ";" + std::to_string(CursorX()) + "H";
        return "\x1b[" + std::to_string(n) + final;
      }
      case 'J':  // erase in display, in line, characters; insert and delete lines; scroll
      case 'K':
      case 'X':
      case 'L':
      case 'M':
      case 'S':
      case 'T':
        return Erasing(sequence);
      default:
        return sequence;
    }
  }

  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int cols_;
  int rows_;
  bool bce_;
  bool cursorVisible_ = true;
  testing::EscapeScan scan_;
  std::string out_;  // bytes not yet given to libvterm
  int top_ = 1;
  int bottom_ = 1;
};

// How a terminal of these capabilities should show a cell, as far as it can show it.
class Looks {
 public:
  Looks(const TerminalCaps& caps, const std::array<char32_t, 256>& glyphs)
      : mode_(caps.colours), glyphs_(glyphs) {
    // An attribute that cannot be switched off again (no sgr0) is never used.
    const bool reset = !caps.sgr0.empty();
    bold_ = reset && !caps.bold.empty();
    blink_ = reset && !caps.blink.empty();
    rev_ = reset && !caps.rev.empty();
  }

  // The first way `got` differs from `want`, or nothing. A blank shows only its background, so
  // its foreground, bold and blink do not count.
  std::string Fault(const VTermScreenCell& got, Cell want) const {
    const char32_t shown = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
    if (shown != glyphs_[want.ch] || got.chars[1] != 0 || got.width != 1) return "glyph";
    const bool blank = glyphs_[want.ch] == U' ';
    const int fg = want.attr & 0x0F;
    const int bg = (want.attr >> 4) & 0x07;
    const bool blink = blink_ && (want.attr & 0x80) != 0;
    if (mode_ == ColourMode::kNone) {
      if (Index(got.fg) != -1 || Index(got.bg) != -1) return "colour on a mono terminal";
      // Any background but black and blue shows as reverse video.
      if ((got.attrs.reverse != 0) != (rev_ && bg != 0 && bg != 1)) return "reverse video";
      if (blank) return {};
      if ((got.attrs.bold != 0) != (bold_ && (fg & 0x08) != 0)) return "bold";
      if ((got.attrs.blink != 0) != blink) return "blink";
      return {};
    }
    if (got.attrs.reverse != 0) return "reverse video";
    if (Index(got.bg) != kAnsi[bg]) return "background";
    if (blank) return {};
    // Sixteen colours: the bright half as colours 8-15; eight: as bold over colours 0-7.
    const bool sixteen = mode_ == ColourMode::kSixteen;
    if (Index(got.fg) != kAnsi[fg & 0x07] + (sixteen ? fg & 0x08 : 0)) return "foreground";
    if ((got.attrs.bold != 0) != (!sixteen && bold_ && (fg & 0x08) != 0)) return "bold";
    if ((got.attrs.blink != 0) != blink) return "blink";
    return {};
  }

  // The part of a bigger terminal beside and below the screen is black and blank.
  std::string OutsideFault(const VTermScreenCell& got) const {
    if (got.chars[0] != 0 && got.chars[0] != U' ') return "glyph outside the screen";
    if (got.attrs.reverse != 0) return "reverse video outside the screen";
    if (mode_ != ColourMode::kNone && Index(got.bg) != 0) return "not black outside the screen";
    if (mode_ == ColourMode::kNone && Index(got.bg) != -1) return "colour on a mono terminal";
    return {};
  }

  char32_t Glyph(std::uint8_t ch) const { return glyphs_[ch]; }

 private:
  ColourMode mode_;
  std::array<char32_t, 256> glyphs_;
  bool bold_ = false;
  bool blink_ = false;
  bool rev_ = false;
};

std::string Shows(const VTermScreenCell& c) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "U+%04X fg %d bg %d%s%s%s", c.chars[0] == 0 ? 0x20 : c.chars[0],
                Index(c.fg), Index(c.bg), c.attrs.bold ? " bold" : "",
                c.attrs.blink ? " blink" : "", c.attrs.reverse ? " reverse" : "");
  return buf;
}

std::string Wants(Cell c, const Looks& looks) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "byte 0x%02X (U+%04X) attr 0x%02X", c.ch,
                static_cast<unsigned>(looks.Glyph(c.ch)), c.attr);
  return buf;
}

// Where the terminal first differs from `screen` at its top-left with the rest black; empty when
// it shows just that. `skipCorner`: the bottom-right cell is not the writer's to draw.
std::string Difference(const Emulator& em, const Screen& screen, const Looks& looks,
                       const TerminalCaps& caps, bool skipCorner) {
  for (int y = 1; y <= em.Rows(); ++y) {
    for (int x = 1; x <= em.Cols(); ++x) {
      if (skipCorner && x == em.Cols() && y == em.Rows()) continue;
      const VTermScreenCell got = em.CellAt(x, y);
      const bool inside = screen.Inside(x, y);
      const std::string fault =
          inside ? looks.Fault(got, screen.At(x, y)) : looks.OutsideFault(got);
      if (fault.empty()) continue;
      return "first differing cell (" + std::to_string(x) + "," + std::to_string(y) +
             "): " + fault + ": shows " + Shows(got) +
             (inside ? ", wants " + Wants(screen.At(x, y), looks) : std::string());
    }
  }
  const bool visible = screen.cursorVisible && screen.cursorShape != 2 &&
                       screen.Inside(screen.cursorX, screen.cursorY);
  if (visible && !caps.cnorm.empty() && !em.CursorVisible()) return "the cursor is hidden";
  if (!visible && !caps.civis.empty() && em.CursorVisible()) return "the cursor is shown";
  if (visible && (em.CursorX() != screen.cursorX || em.CursorY() != screen.cursorY)) {
    return "the cursor is at (" + std::to_string(em.CursorX()) + "," +
           std::to_string(em.CursorY()) + "), wants (" + std::to_string(screen.cursorX) + "," +
           std::to_string(screen.cursorY) + ")";
  }
  return {};
}

// Seeded screens of the kinds the program makes: runs of one colour, blanks, repeated glyphs,
// small edits, region scrolls with their hints, and the cursor anywhere or hidden.
class ScreenMaker {
 public:
  explicit ScreenMaker(std::uint32_t seed) : rng_(seed) {}

  Screen Fresh() {
    Screen s;
    for (int y = 1; y <= kRows; ++y) Fill(s, y, 1, kCols);
    PlaceCursor(s);
    return s;
  }

  // The screen after `prev`, and what changed.
  std::pair<Screen, std::string> Next(const Screen& prev) {
    Screen s = prev;
    s.scrollHints.clear();
    const int kind = Rand(1, 100);
    std::string what;
    if (kind <= 6) {
      return {Fresh(), "a new screen"};
    } else if (kind <= 40) {
      what = Edit(s);
    } else if (kind <= 72) {
      what = ScrollStep(s);
    } else if (kind <= 80) {
      // Rows ending in blanks of one colour, the bottom row often among them.
      const int count = Rand(1, 4);
      for (int i = 0; i < count; ++i) {
        const int y = Chance(40) ? kRows : Rand(1, kRows);
        Blanks(s, y, Rand(1, kCols), kCols, Chance(40) ? 0x07 : RandomAttr());
      }
      what = "row ends blanked";
    } else if (kind <= 86) {
      // Hints that do not describe the change, or not a possible one: only a way to save bytes.
      const int count = Rand(1, 3);
      for (int i = 0; i < count; ++i) {
        s.scrollHints.push_back(ScrollHint{Rand(-1, kRows + 1), Rand(0, kRows + 3), Rand(-30, 30)});
      }
      Edit(s);
      what = "scroll hints that do not match";
    } else if (kind <= 93) {
      PlaceCursor(s);
      return {s, "cursor only"};
    } else {
      return {s, "unchanged"};
    }
    if (Chance(60)) PlaceCursor(s);
    return {s, what};
  }

  // `prev` with rows top..bottom scrolled by `lines` and the hint for it.
  Screen Scrolled(const Screen& prev, int top, int bottom, int lines) {
    Screen s = prev;
    s.scrollHints.clear();
    ScrollRows(s, top, bottom, lines);
    return s;
  }

 private:
  int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Rand(1, 100) <= percent; }
  // Any attribute: blink bit, bright foregrounds and all.
  std::uint8_t RandomAttr() { return static_cast<std::uint8_t>(Rand(0, 255)); }
  Cell RandomCell() {
    return Cell{static_cast<std::uint8_t>(Chance(15) ? ' ' : Rand(0, 255)), RandomAttr()};
  }

  void Blanks(Screen& s, int y, int from, int to, std::uint8_t attr) {
    for (int x = from; x <= to; ++x) {
      // Byte 0 shows as a blank too; a blank's foreground does not show.
      std::uint8_t a = Chance(20) ? static_cast<std::uint8_t>((attr & 0xF0) | Rand(0, 15)) : attr;
      s.Put(x, y, Cell{static_cast<std::uint8_t>(Chance(20) ? 0 : ' '), a});
    }
  }

  // Columns from..to of row y in runs.
  void Fill(Screen& s, int y, int from, int to) {
    for (int x = from; x <= to;) {
      int len = std::min(to - x + 1, Rand(1, 24));
      const int kind = Rand(0, 9);
      if (kind <= 3) {
        for (int i = 0; i < len; ++i) s.Put(x + i, y, RandomCell());
      } else if (kind <= 6) {
        Blanks(s, y, x, x + len - 1, Chance(30) ? 0x07 : RandomAttr());
      } else if (kind <= 8) {
        const Cell c{static_cast<std::uint8_t>(Rand(33, 254)), RandomAttr()};
        for (int i = 0; i < len; ++i) s.Put(x + i, y, c);
      } else {
        len = to - x + 1;
        Blanks(s, y, x, to, Chance(30) ? 0x07 : RandomAttr());
      }
      x += len;
    }
  }

  std::string Edit(Screen& s) {
    const int count = Rand(1, 30);
    for (int i = 0; i < count; ++i) {
      const int x = Chance(20) ? kCols : Rand(1, kCols);
      const int y = Chance(20) ? kRows : Rand(1, kRows);
      if (Chance(70)) {
        s.Put(x, y, RandomCell());
      } else {
        Fill(s, y, x, std::min(kCols, x + Rand(0, 30)));
      }
    }
    return std::to_string(count) + " edits";
  }

  void ScrollRows(Screen& s, int top, int bottom, int lines) {
    const int n = std::abs(lines);
    const Screen before = s;
    for (int y = top; y <= bottom; ++y) {
      const int from = lines > 0 ? y + n : y - n;
      for (int x = 1; x <= kCols; ++x) {
        s.Put(x, y, from >= top && from <= bottom ? before.At(x, from) : Cell{' ', 0x07});
      }
    }
    // The rows brought in: blank in some colour, or written at once.
    const std::uint8_t attr = Chance(50) ? 0x07 : RandomAttr();
    for (int i = 0; i < n; ++i) {
      const int y = lines > 0 ? bottom - i : top + i;
      if (Chance(50)) {
        Blanks(s, y, 1, kCols, attr);
      } else {
        Fill(s, y, 1, kCols);
      }
    }
    s.scrollHints.push_back(ScrollHint{top, bottom, lines});
  }

  std::string ScrollStep(Screen& s) {
    const int top = Chance(35) ? 1 : Rand(1, kRows - 1);
    const int bottom = Chance(35) ? kRows : Rand(top + 1, kRows);
    const int height = bottom - top + 1;
    const int most = Chance(80) ? std::min(3, height - 1) : height - 1;
    int lines = Rand(1, most) * (Chance(50) ? 1 : -1);
    ScrollRows(s, top, bottom, lines);
    std::string what = "rows " + std::to_string(top) + "-" + std::to_string(bottom) +
                       " scrolled by " + std::to_string(lines);
    if (Chance(30)) {
      // Again: the same way in the same rows (one scroll of both), or elsewhere.
      int top2 = top, bottom2 = bottom, lines2 = lines > 0 ? 1 : -1;
      if (Chance(50)) {
        top2 = Rand(1, kRows - 1);
        bottom2 = Rand(top2 + 1, kRows);
        lines2 = Rand(1, std::min(3, bottom2 - top2)) * (Chance(50) ? 1 : -1);
      }
      ScrollRows(s, top2, bottom2, lines2);
      what += ", rows " + std::to_string(top2) + "-" + std::to_string(bottom2) + " by " +
              std::to_string(lines2);
    }
    if (Chance(40)) what += ", " + Edit(s);
    return what;
  }

  void PlaceCursor(Screen& s) {
    s.cursorVisible = !Chance(15);
    s.cursorShape = Chance(7) ? 2 : Rand(0, 1);
    if (Chance(35)) {
      // The edges, where a glyph just written leaves a wrap pending.
      static constexpr std::array<std::pair<int, int>, 4> kCorners = {
          {{kCols, kRows}, {kCols, 1}, {1, kRows}, {1, 1}}};
      const auto [x, y] = kCorners[Rand(0, 3)];
      s.cursorX = Chance(30) ? Rand(1, kCols) : x;
      s.cursorY = Chance(30) ? Rand(1, kRows) : y;
    } else {
      s.cursorX = Rand(1, kCols);
      s.cursorY = Rand(1, kRows);
    }
    if (Chance(3)) s.cursorX = Chance(50) ? 0 : kCols + 1;  // off the screen: not shown
  }

  std::mt19937 rng_;
};

struct TermCase {
  const char* name;
  const char* entry;  // in the terminfo database
  ColourMode mode;    // what ReadTerminalCaps must make of it
  bool utf8;          // glyphs in UTF-8, else the ASCII stand-ins
  void (*adjust)(TerminalCaps&);
};

struct Size {
  int cols;
  int rows;
};

void PrintTo(const TermCase& t, std::ostream* os) {
  *os << t.name;
}
void PrintTo(const Size& s, std::ostream* os) {
  *os << s.cols << "x" << s.rows;
}

// The wrap after the last column comes at once: the writer must never write the bottom-right
// cell (that would scroll the screen) nor scroll regions.
void WithoutLateWrap(TerminalCaps& c) {
  c.lateWrap = false;
}

// Only cursor addressing, clearing and colours: every other way must be done without.
void Bare(TerminalCaps& c) {
  const TerminalCaps full = c;
  c = TerminalCaps{};
  c.colours = full.colours;
  c.cup = full.cup;
  c.clear = full.clear;
  c.sgr0 = full.sgr0;
  c.setaf = full.setaf;
  c.setab = full.setab;
}

const TermCase kTerms[] = {
    {"xterm_256color", "xterm-256color", ColourMode::kSixteen, true, nullptr},
    {"xterm", "xterm", ColourMode::kEightBold, true, nullptr},
    {"xterm_mono", "xterm-mono", ColourMode::kNone, true, nullptr},
    {"linux", "linux", ColourMode::kEightBold, false, nullptr},
    {"vt220", "vt220", ColourMode::kNone, false, nullptr},
    {"vt100", "vt100", ColourMode::kNone, false, nullptr},
    {"screen", "screen", ColourMode::kEightBold, true, nullptr},
    {"tmux_256color", "tmux-256color", ColourMode::kSixteen, true, nullptr},
    {"ansi", "ansi", ColourMode::kEightBold, false, nullptr},
    {"xterm_256color_no_xenl", "xterm-256color", ColourMode::kSixteen, true, &WithoutLateWrap},
    {"xterm_256color_bare", "xterm-256color", ColourMode::kSixteen, true, &Bare},
};

class ScreenWriterTest : public ::testing::TestWithParam<std::tuple<TermCase, Size>> {};

TEST_P(ScreenWriterTest, TerminalShowsEveryScreen) {
  const TermCase& term = std::get<0>(GetParam());
  const Size& size = std::get<1>(GetParam());
  Terminfo terminfo(term.entry);
  if (!terminfo.Found()) GTEST_SKIP() << "no terminfo entry for " << term.entry;
  TerminalCaps caps = ReadTerminalCaps();
  ASSERT_EQ(static_cast<int>(caps.colours), static_cast<int>(term.mode))
      << term.entry << ": colour mode";
  if (term.adjust != nullptr) term.adjust(caps);

  std::array<char32_t, 256> points{};
  std::array<std::string, 256> glyphs;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    points[b] = term.utf8 ? Cp437ToUnicode(byte) : static_cast<char32_t>(Cp437ToAscii(byte));
    AppendUtf8(glyphs[b], points[b]);
  }
  ScreenWriter writer(caps, glyphs);
  const Looks looks(caps, points);
  Emulator em(size.cols, size.rows, caps.backColourErase);
  ScreenMaker maker(kSeed);
  // Where the wrap is immediate, writing the terminal's bottom-right cell would scroll the
  // screen: the writer leaves that cell as clearing left it, whatever the screen has there.
  const bool skipCorner = caps.autoMargin && !caps.lateWrap;

  int step = 0;
  std::string out;
  auto where = [&](const std::string& what) {
    return std::string(term.entry) +
           (term.adjust != nullptr ? std::string(" (") + term.name + ")" : "") + " " +
           std::to_string(em.Cols()) + "x" + std::to_string(em.Rows()) + ", step " +
           std::to_string(step) + " (" + what + "): ";
  };
  auto draw = [&](const Screen& screen, const std::string& what) {
    out.clear();
    writer.Draw(screen, em.Cols(), em.Rows(), out);
    em.Feed(out);
    std::string diff = em.MidSequence() ? "the update ends inside an escape sequence"
                                        : Difference(em, screen, looks, caps, skipCorner);
    if (diff.empty()) return true;
    ADD_FAILURE() << where(what) << diff << "\nbytes sent: " << Escaped(out);
    return false;
  };
  // What a program run in between might leave behind: a scroll region, colours and attributes,
  // no cursor, a pending wrap. Only in the terminal's own terms.
  auto leftovers = [&] {
    std::string junk;
    if (!caps.csr.empty()) junk += tiparm(caps.csr.c_str(), 3, 8);
    junk += caps.bold + caps.blink + caps.rev;
    if (!caps.setaf.empty()) junk += tiparm(caps.setaf.c_str(), 1);
    if (!caps.setab.empty()) junk += tiparm(caps.setab.c_str(), 4);
    junk += caps.civis;
    junk += tiparm(caps.cup.c_str(), 2, em.Cols() - 1);
    junk += "X";
    em.Feed(junk);
  };

  Screen current = maker.Fresh();
  if (!draw(current, "first screen")) return;
  for (step = 1; step <= kSteps; ++step) {
    if (step == kSteps / 2 || step == 3 * kSteps / 4) {
      // A resize: the terminal keeps what it had where it can, and the writer knows nothing.
      const bool big = em.Cols() > kCols;
      em.Resize(big ? kCols : std::max(size.cols, 100), big ? kRows : std::max(size.rows, 30));
      writer.Invalidate();
      if (!draw(current, "resized")) return;
      continue;
    }
    if (step % 71 == 0) {
      // Back from a child program: a region scroll first, so that a region is set, then
      // Release, what the child leaves, and the screen drawn again.
      current = maker.Scrolled(current, 3, 22, 1);
      if (!draw(current, "region scroll before release")) return;
      out.clear();
      writer.Release(em.Rows(), out);
      em.Feed(out);
      EXPECT_EQ(em.CursorX(), 1) << where("release") << Escaped(out);
      EXPECT_EQ(em.CursorY(), 1) << where("release") << Escaped(out);
      if (!caps.cnorm.empty()) {
        EXPECT_TRUE(em.CursorVisible()) << where("release");
      }
      for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
        VTermValue v{};
        vterm_state_get_penattr(em.State(), attr, &v);
        EXPECT_FALSE(v.boolean) << where("release") << "attribute " << attr << " left on";
      }
      for (VTermAttr attr : {VTERM_ATTR_FOREGROUND, VTERM_ATTR_BACKGROUND}) {
        VTermValue v{};
        vterm_state_get_penattr(em.State(), attr, &v);
        EXPECT_EQ(Index(v.color), -1) << where("release") << "colour " << attr << " left set";
      }
      // The whole screen scrolls again: a line feed on the bottom row takes row 2 to row 1.
      em.Feed(tiparm(caps.cup.c_str(), em.Rows() - 1, 0));
      em.Feed("\n");
      for (int x = 1; x <= kCols; ++x) {
        const VTermScreenCell got = em.CellAt(x, 1);
        const char32_t shown = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
        if (shown != looks.Glyph(current.At(x, 2).ch)) {
          ADD_FAILURE() << where("release") << "a line feed on the bottom row does not scroll "
                        << "the whole screen: (" << x << ",1) shows " << Shows(got);
          return;
        }
      }
      leftovers();
      if (!draw(current, "after release and a child program")) return;
      continue;
    }
    if (step % 53 == 0) {
      // A notice longer than a row, then the screen again without being told anything else.
      std::string text;
      while (text.size() < static_cast<std::size_t>(em.Cols()) * 2 + 17) {
        text += "This terminal is too small; enlarge the window. ";
      }
      out.clear();
      writer.Notice(text, em.Cols(), em.Rows(), out);
      em.Feed(out);
      for (int y = 1; y <= em.Rows(); ++y) {
        for (int x = 1; x <= em.Cols(); ++x) {
          const std::size_t at = static_cast<std::size_t>((y - 1) * em.Cols() + (x - 1));
          const char32_t want = at < text.size() ? static_cast<char32_t>(text[at]) : U' ';
          const VTermScreenCell got = em.CellAt(x, y);
          const char32_t shown = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
          if (shown != want || got.attrs.reverse) {
            ADD_FAILURE() << where("notice") << "(" << x << "," << y << ") shows " << Shows(got)
                          << ", wants U+" << std::hex << static_cast<unsigned>(want)
                          << "\nbytes sent: " << Escaped(out);
            return;
          }
        }
      }
      if (!caps.civis.empty()) {
        EXPECT_FALSE(em.CursorVisible()) << where("notice");
      }
      if (!draw(current, "after a notice")) return;
      continue;
    }
    if (step % 37 == 0) {
      leftovers();
      writer.Invalidate();
      if (!draw(current, "invalidated after leftovers")) return;
      continue;
    }
    auto [next, what] = maker.Next(current);
    current = std::move(next);
    if (!draw(current, what)) return;
    // Nothing changed, nothing sent.
    if (what == "unchanged") {
      EXPECT_EQ(Escaped(out), "") << where(what);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, ScreenWriterTest,
                         ::testing::Combine(::testing::ValuesIn(kTerms),
                                            ::testing::Values(Size{80, 25}, Size{100, 30})),
                         [](const ::testing::TestParamInfo<std::tuple<TermCase, Size>>& test) {
                           const Size size = std::get<1>(test.param);
                           return std::string(std::get<0>(test.param).name) + "_" +
                                  std::to_string(size.cols) + "x" + std::to_string(size.rows);
                         });

}  // namespace
}  // namespace inkpeek::tty
