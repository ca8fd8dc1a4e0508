#include "tty/tty_output.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

// For the declarations of the terminfo functions only (nothing of curses is used): term.h would
// also define a macro for the long name of every capability, `lines` among them.
#include <curses.h>

namespace inkpeek::tty {
namespace {

// Keys of what a cell looks like: a glyph's byte over its pen's attribute byte; a blank shows
// only its background (or reverse video), so it is a space over that alone.
constexpr std::uint16_t kBlankKey = 0x2000;
constexpr std::uint16_t kPlainBlankKey = kBlankKey;

bool FlagCap(const char* name) {
  return tigetflag(name) > 0;
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

void KeepShorter(std::optional<std::string>& best, std::string candidate) {
  if (!best || candidate.size() < best->size()) best = std::move(candidate);
}

// Padding ("$<5>", "$<2*/>") is for tputs to turn into delays; written as it stands it would
// show on the screen. A terminal that needs the delays gets by without them at our speed.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* q = p + 2;
      while (*q != '\0' && (std::isdigit(static_cast<unsigned char>(*q)) || *q == '.' ||
                            *q == '*' || *q == '/')) {
        ++q;
      }
      if (*q == '>') {
        p = q;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

std::string TerminfoString(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(s);
}

std::string ExpandTerminfo(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s == nullptr ? std::string() : WithoutPadding(s);
}

TerminalCaps ReadTerminalCaps() {
  TerminalCaps c;
  c.cup = TerminfoString("cup");
  c.hpa = TerminfoString("hpa");
  c.vpa = TerminfoString("vpa");
  c.cuf = TerminfoString("cuf");
  c.cuf1 = TerminfoString("cuf1");
  c.cub = TerminfoString("cub");
  c.cub1 = TerminfoString("cub1");
  c.cuu1 = TerminfoString("cuu1");
  c.cud1 = TerminfoString("cud1");
  c.cr = TerminfoString("cr");
  c.clear = TerminfoString("clear");
  c.el = TerminfoString("el");
  c.csr = TerminfoString("csr");
  c.ind = TerminfoString("ind");
  c.indn = TerminfoString("indn");
  c.ri = TerminfoString("ri");
  c.rin = TerminfoString("rin");
  c.rep = TerminfoString("rep");
  c.sgr0 = TerminfoString("sgr0");
  c.setaf = TerminfoString("setaf");
  c.setab = TerminfoString("setab");
  c.bold = TerminfoString("bold");
  c.blink = TerminfoString("blink");
  c.rev = TerminfoString("rev");
  c.civis = TerminfoString("civis");
  c.cnorm = TerminfoString("cnorm");
  c.bel = TerminfoString("bel");
  c.backColourErase = FlagCap("bce");
  c.autoMargin = FlagCap("am");
  c.lateWrap = FlagCap("xenl");
  const int colours = tigetnum("colors");
  if (!c.setaf.empty() && !c.setab.empty() && colours >= 8) {
    c.colours = colours >= 16 ? ColourMode::kSixteen : ColourMode::kEightBold;
  }
  return c;
}

ScreenWriter::ScreenWriter(TerminalCaps caps, const std::array<std::string, 256>& glyphs)
    : caps_(std::move(caps)) {
  for (int b = 0; b < 256; ++b) {
    Glyph& g = glyphs_[b];
    g.size = static_cast<std::uint8_t>(std::min(glyphs[b].size(), g.bytes.size()));
    std::copy_n(glyphs[b].begin(), g.size, g.bytes.begin());
    blank_[b] = glyphs[b] == " ";
    const Pen p = MakePen(static_cast<std::uint8_t>(b));
    pens_[b] = p;
    blankKeys_[b] = BlankKeyOf(p);
    const int fgPart = caps_.colours == ColourMode::kNone ? 0 : p.fg;
    const int bgPart = caps_.colours == ColourMode::kNone ? (p.rev ? 1 : 0) : p.bg;
    penBits_[b] = static_cast<std::uint8_t>(fgPart | (p.bold ? 0x08 : 0) | (bgPart << 4) |
                                            (p.blink ? 0x80 : 0));
  }
  for (int c = 0; c < 16; ++c)
    setaf_[c] = Param(caps_.setaf, kDosAnsiColour[c & 0x07] + (c & 0x08));
  for (int c = 0; c < 8; ++c) setab_[c] = Param(caps_.setab, kDosAnsiColour[c]);
  // The repeat string is used after the glyph has gone out, so it must start with that glyph.
  if (!caps_.rep.empty()) {
    const std::string sample = Param(caps_.rep, 'x', 5);
    repOk_ = sample.size() > 1 && sample[0] == 'x' && sample.find('x', 1) == std::string::npos;
  }
  Fit(Screen{});
}

void ScreenWriter::Fit(const Screen& screen) {
  if (screen.Cols() == sc_ && screen.Rows() == sr_ && !shown_.empty()) return;
  sc_ = screen.Cols();
  sr_ = screen.Rows();
  const auto cells = static_cast<std::size_t>(sc_) * static_cast<std::size_t>(sr_);
  shown_.assign(cells, kUnknown);
  drawn_.assign(cells, Cell{});
  clean_.assign(static_cast<std::size_t>(sr_), false);
  rowWant_.assign(static_cast<std::size_t>(sc_), 0);
  Invalidate();
}

void ScreenWriter::Invalidate() {
  needClear_ = true;
  pen_ = Pen{};
  cursorKnown_ = false;
  wrapPending_ = false;
  regionKnown_ = false;
  cursorVisible_ = -1;
  std::fill(shown_.begin(), shown_.end(), kUnknown);
  std::fill(clean_.begin(), clean_.end(), false);
}

// Expanding a terminfo string is the dearest part of an update, and the same few moves and
// colours come again and again: each expansion is kept, by string and parameters.
std::string ScreenWriter::Param(const std::string& cap, int a, int b) const {
  if (cap.empty()) return {};
  const std::array<const std::string*, kExpandable> expandable = {
      &caps_.cup,   &caps_.hpa, &caps_.vpa,  &caps_.cuf, &caps_.cub, &caps_.setaf,
      &caps_.setab, &caps_.csr, &caps_.indn, &caps_.rin, &caps_.rep};
  std::uint32_t slot = 0;
  while (slot < expandable.size() && expandable[slot] != &cap) ++slot;
  const bool keep = slot < expandable.size() && a >= 0 && b >= 0 && a < kMaxParam && b < kMaxParam;
  const std::uint32_t key =
      keep ? slot << 22 | static_cast<std::uint32_t>(a) << 11 | static_cast<std::uint32_t>(b) : 0;
  if (keep) {
    auto found = expanded_.find(key);
    if (found != expanded_.end()) return found->second;
  }
  std::string expansion = ExpandTerminfo(cap, a, b);
  // Kept up to a bound: a screen's worth of cursor positions would cost more memory than time.
  if (keep && expanded_.size() < kMaxExpansions) expanded_.emplace(key, expansion);
  return expansion;
}

std::string ScreenWriter::Cup(int x, int y) const {
  return Param(caps_.cup, y - 1, x - 1);
}

std::string ScreenWriter::RepTail(int more) const {
  return Param(caps_.rep, 'x', more + 1).substr(1);
}

ScreenWriter::Pen ScreenWriter::MakePen(std::uint8_t attr) const {
  Pen p;
  p.known = true;
  const auto fg = static_cast<std::int8_t>(attr & 0x0F);
  const auto bg = static_cast<std::int8_t>((attr >> 4) & 0x07);
  // An attribute that cannot be switched off again (no sgr0) is never switched on.
  const bool canReset = !caps_.sgr0.empty();
  p.blink = canReset && (attr & 0x80) != 0 && !caps_.blink.empty();
  switch (caps_.colours) {
    case ColourMode::kSixteen:
      p.fg = fg;
      p.bg = bg;
      break;
    case ColourMode::kEightBold:
      p.fg = static_cast<std::int8_t>(fg & 0x07);
      p.bg = bg;
      p.bold = canReset && (fg & 0x08) != 0 && !caps_.bold.empty();
      break;
    case ColourMode::kNone:
      p.bold = canReset && (fg & 0x08) != 0 && !caps_.bold.empty();
      // Two grounds are all there is: the program's own, black or blue, shows plain, and every
      // other (the red of the menu's and the lists' bars and of a warning, the grey of a field)
      // in reverse video, so that the choice stands out.
      p.rev = canReset && bg != 0 && bg != 1 && !caps_.rev.empty();
      break;
  }
  return p;
}

std::uint16_t ScreenWriter::BlankKeyOf(const Pen& pen) const {
  if (!pen.known) return kUnknown;
  if (caps_.colours == ColourMode::kNone) return kBlankKey | (pen.rev ? 1 : 0);
  return pen.bg >= 0 ? static_cast<std::uint16_t>(kBlankKey | pen.bg) : kUnknown;
}

std::uint16_t ScreenWriter::Key(Cell cell) const {
  if (blank_[cell.ch]) return blankKeys_[cell.attr];
  return static_cast<std::uint16_t>(cell.ch << 8 | penBits_[cell.attr]);
}

// What erasing (el, clear, the rows a scroll brings in) fills cells with under the current pen.
std::uint16_t ScreenWriter::EraseKey() const {
  if (caps_.colours != ColourMode::kNone) {
    return caps_.backColourErase ? BlankKeyOf(pen_) : kUnknown;
  }
  // Some terminals erase in reverse video while it is on, others not: only a plain pen is sure.
  return pen_.known && !pen_.rev ? kPlainBlankKey : kUnknown;
}

// Whether some pen makes erasing fill with `blank`.
bool ScreenWriter::CanErase(Cell blank) const {
  if (caps_.colours != ColourMode::kNone) return caps_.backColourErase;
  return Key(blank) == kPlainBlankKey;
}

void ScreenWriter::SetPen(const Pen& want, bool blankOnly) {
  std::string& out = *out_;
  const Pen plain{true};
  if (!pen_.known) {
    out += caps_.sgr0;
    pen_ = plain;
  }
  if (blankOnly) {
    // A blank shows its background only: the foreground, bold and blink may stay as they are.
    if (caps_.colours != ColourMode::kNone) {
      if (pen_.bg != want.bg) {
        out += setab_[want.bg];
        pen_.bg = want.bg;
      }
    } else if (pen_.rev != want.rev) {
      if (want.rev) {
        out += caps_.rev;
        pen_.rev = true;
      } else {
        out += caps_.sgr0;
        pen_ = plain;
      }
    }
    return;
  }
  // Attributes can only be switched off all together, colours with them.
  if ((pen_.bold && !want.bold) || (pen_.blink && !want.blink) || (pen_.rev && !want.rev)) {
    out += caps_.sgr0;
    pen_ = plain;
  }
  if (want.bold && !pen_.bold) out += caps_.bold;
  if (want.blink && !pen_.blink) out += caps_.blink;
  if (want.rev && !pen_.rev) out += caps_.rev;
  pen_.bold = want.bold;
  pen_.blink = want.blink;
  pen_.rev = want.rev;
  if (caps_.colours == ColourMode::kNone) return;
  if (pen_.fg != want.fg) {
    out += setaf_[want.fg];
    pen_.fg = want.fg;
  }
  if (pen_.bg != want.bg) {
    out += setab_[want.bg];
    pen_.bg = want.bg;
  }
}

// A line feed from `row` moves down one row without scrolling anything.
bool ScreenWriter::CanLineDown(int row) const {
  return regionKnown_ && row != regionBottom_ && row < rows_;
}

// Cursor up from `row` moves up one row: at the region's top it stops (or, as a reverse index,
// scrolls the region).
bool ScreenWriter::CanLineUp(int row) const {
  return regionKnown_ && row != regionTop_ && row > 1;
}

// The cells from..to-1 of row y already show what they should and go out again in the current
// pen: writing them over is a way to move the cursor to `to`.
bool ScreenWriter::WriteThrough(int from, int to, int y, std::string& text) const {
  if (screen_ == nullptr || y > sr_ || to > sc_ + 1 || to - from > 8) return false;
  for (int x = from; x < to; ++x) {
    const std::uint16_t key = Want(x, y);
    if (key == kUnknown || shown_[(y - 1) * sc_ + (x - 1)] != key) return false;
    const Cell cell = screen_->At(x, y);
    if (blank_[cell.ch] ? BlankKeyOf(pen_) != key : !(pens_[cell.attr] == pen_)) return false;
    text.append(glyphs_[cell.ch].bytes.data(), glyphs_[cell.ch].size);
  }
  return true;
}

// The shortest way along row y from column `from` to `to`, if there is one.
std::optional<std::string> ScreenWriter::Horizontal(int from, int to, int y) const {
  if (from == to) return std::string();
  std::optional<std::string> best;
  if (!caps_.hpa.empty()) KeepShorter(best, Param(caps_.hpa, to - 1));
  if (to > from) {
    if (to - from == 1 && !caps_.cuf1.empty()) KeepShorter(best, caps_.cuf1);
    if (!caps_.cuf.empty()) KeepShorter(best, Param(caps_.cuf, to - from));
    std::string text;
    if (WriteThrough(from, to, y, text)) KeepShorter(best, text);
  } else {
    if (from - to <= 4 && !caps_.cub1.empty()) KeepShorter(best, Repeated(caps_.cub1, from - to));
    if (!caps_.cub.empty()) KeepShorter(best, Param(caps_.cub, from - to));
  }
  return best;
}

void ScreenWriter::MoveTo(int x, int y) {
  if (cursorKnown_ && !wrapPending_ && cursorX_ == x && cursorY_ == y) return;
  std::optional<std::string> best;
  if (!caps_.cup.empty()) best = Cup(x, y);
  if (cursorKnown_) {
    // From where the cursor is, or from column 1 after a carriage return (which also ends a
    // pending wrap); to the row by staying, vpa, cursor up or line feeds from column 1.
    for (int start = 0; start < 2; ++start) {
      if (start == 0 && wrapPending_) continue;
      if (start == 1 && caps_.cr.empty()) continue;
      const std::string& prefix = start == 0 ? std::string() : caps_.cr;
      const int startCol = start == 0 ? cursorX_ : 1;
      auto consider = [&](const std::string& vertical, int col) {
        if (std::optional<std::string> along = Horizontal(col, x, y))
          KeepShorter(best, prefix + vertical + *along);
      };
      if (y == cursorY_) {
        consider(std::string(), startCol);
        continue;
      }
      if (!caps_.vpa.empty()) consider(Param(caps_.vpa, y - 1), startCol);
      if (y < cursorY_ && cursorY_ - y <= 3 && !caps_.cuu1.empty()) {
        bool ok = true;
        for (int r = cursorY_; r > y; --r) ok = ok && CanLineUp(r);
        if (ok) consider(Repeated(caps_.cuu1, cursorY_ - y), startCol);
      }
      // A line feed may also return the carriage (onlcr): only from column 1 is it the same.
      if (y > cursorY_ && y - cursorY_ <= 3 && startCol == 1 && !caps_.cud1.empty()) {
        bool ok = true;
        for (int r = cursorY_; r < y; ++r) ok = ok && CanLineDown(r);
        if (ok) consider(Repeated(caps_.cud1, y - cursorY_), 1);
      }
    }
  }
  if (best) *out_ += *best;
  cursorX_ = x;
  cursorY_ = y;
  cursorKnown_ = best.has_value();
  wrapPending_ = false;
}

void ScreenWriter::Advance(int n) {
  cursorX_ += n;
  if (cursorX_ <= cols_) return;
  if (caps_.lateWrap || !caps_.autoMargin) {
    cursorX_ = cols_;
    wrapPending_ = true;
  } else {
    cursorKnown_ = false;
  }
}

void ScreenWriter::PutCell(int x, int y, Cell cell) {
  SetPen(pens_[cell.attr], blank_[cell.ch]);
  out_->append(glyphs_[cell.ch].bytes.data(), glyphs_[cell.ch].size);
  Shown(x, y) = Want(x, y);
  Advance(1);
}

// Writes the cell at x and, as repeats of it, the same cells after it up to the last of them
// that differs from what is shown (never past `limit`). Returns the next column to look at.
int ScreenWriter::PutRun(int x, int y, int limit) {
  // Where the wrap after the last column is immediate, the bottom-right cell would scroll the
  // whole screen: it stays as it is, and the cursor is not sent there for nothing.
  if (x == cols_ && y == rows_ && caps_.autoMargin && !caps_.lateWrap) return x + 1;
  MoveTo(x, y);
  const Cell cell = screen_->At(x, y);
  const std::uint16_t key = Want(x, y);
  PutCell(x, y, cell);
  if (!repOk_ || Shown(x, y) != key || !cursorKnown_) return x + 1;
  // Terminals that repeat a character often do it for ASCII only: after a UTF-8 glyph some
  // (tmux among them) drop the repeat and leave the row short.
  const Glyph& glyph = glyphs_[cell.ch];
  if (glyph.size != 1 || static_cast<unsigned char>(glyph.bytes[0]) >= 0x80) return x + 1;
  int more = 0;
  for (int n = x + 1; n <= limit && Want(n, y) == key; ++n) {
    if (Shown(n, y) != key) more = n - x;
  }
  if (more > 0 && x + more == cols_ && y == rows_ && caps_.autoMargin && !caps_.lateWrap) --more;
  if (more == 0) return x + 1;
  const std::string tail = RepTail(more);
  if (tail.size() >= glyphs_[cell.ch].size * static_cast<std::size_t>(more)) return x + 1;
  *out_ += tail;
  for (int n = x + 1; n <= x + more; ++n) Shown(n, y) = key;
  Advance(more);
  return x + more + 1;
}

// The screen's cells of row y, in a row of the screen's array.
const Cell* ScreenWriter::Row(int y) const {
  return &screen_->At(1, y);
}

bool ScreenWriter::RowAsDrawn(int y, int from) const {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  return clean_[from - 1] &&
         std::memcmp(Row(y), drawn_.data() + (from - 1) * sc_, sc_ * sizeof(Cell)) == 0;
}

void ScreenWriter::DrawRow(int y) {
  // A row drawn whole last time and unchanged since is passed over without looking at its cells.
  if (RowAsDrawn(y, y)) return;
  rowY_ = y;
  const Cell* cells = Row(y);
  for (int x = 0; x < sc_; ++x) rowWant_[x] = Key(cells[x]);
  const auto row = shown_.begin() + (y - 1) * sc_;
  if (!std::equal(row, row + sc_, rowWant_.begin())) DrawChangedRow(y);
  std::copy_n(cells, sc_, drawn_.begin() + (y - 1) * sc_);
  clean_[y - 1] = std::equal(row, row + sc_, rowWant_.begin());
  rowY_ = 0;
}

void ScreenWriter::DrawChangedRow(int y) {
  // A row that ends in blanks of one colour has them erased with el where that is shorter; in a
  // terminal wider than the screen only black ones, since el goes on to the right edge.
  int limit = sc_;
  int eraseFrom = 0;
  const Cell last = screen_->At(sc_, y);
  const std::uint16_t lastKey = Want(sc_, y);
  if (!caps_.el.empty() && blank_[last.ch] && CanErase(last) &&
      (cols_ == sc_ || lastKey == Key(Cell{' ', 0x07}))) {
    int start = sc_;
    while (start > 1 && Want(start - 1, y) == lastKey) --start;
    int first = 0;
    int lastChanged = 0;
    for (int x = start; x <= sc_; ++x) {
      if (Shown(x, y) == lastKey) continue;
      if (first == 0) first = x;
      lastChanged = x;
    }
    if (first != 0) {
      int cost = lastChanged - first + 1;
      if (repOk_ && cost > 1) cost = std::min(cost, 1 + static_cast<int>(RepTail(cost - 1).size()));
      if (static_cast<int>(caps_.el.size()) < cost) {
        limit = first - 1;
        eraseFrom = first;
      }
    }
  }

  for (int x = 1; x <= limit;) {
    if (Want(x, y) == Shown(x, y)) {
      ++x;
      continue;
    }
    x = PutRun(x, y, limit);
  }

  if (eraseFrom != 0) {
    MoveTo(eraseFrom, y);
    SetPen(pens_[last.attr], true);
    *out_ += caps_.el;
    const std::uint16_t fill = EraseKey();
    for (int x = eraseFrom; x <= sc_; ++x) Shown(x, y) = fill;
  }
}

void ScreenWriter::ClearAll() {
  std::string& out = *out_;
  // A known scroll region lets line feeds move the cursor; the whole screen is the safe one.
  if (caps_.csr.empty()) {
    regionKnown_ = true;
    regionTop_ = 1;
    regionBottom_ = rows_;
  } else if (!regionKnown_) {
    out += Param(caps_.csr, 0, rows_ - 1);
    regionKnown_ = true;
    regionTop_ = 1;
    regionBottom_ = rows_;
    cursorKnown_ = false;
  }
  const Cell black{' ', 0x07};
  SetPen(pens_[black.attr], true);
  if (caps_.clear.empty()) {
    std::fill(shown_.begin(), shown_.end(), kUnknown);
  } else {
    out += caps_.clear;
    cursorKnown_ = true;
    wrapPending_ = false;
    cursorX_ = 1;
    cursorY_ = 1;
    std::fill(shown_.begin(), shown_.end(), EraseKey());
  }
  std::fill(clean_.begin(), clean_.end(), false);
  if (caps_.clear.empty() || EraseKey() != Key(black)) PaintOutside();
  needClear_ = false;
}

// Without an erase that fills with black, the part of a bigger terminal beside and below the
// screen is painted black by hand.
void ScreenWriter::PaintOutside() {
  const Cell black{' ', 0x07};
  for (int y = 1; y <= rows_; ++y) {
    const int from = y <= sr_ ? sc_ + 1 : 1;
    int to = cols_;
    if (y == rows_ && caps_.autoMargin && !caps_.lateWrap) --to;
    if (from > to) continue;
    MoveTo(from, y);
    SetPen(pens_[black.attr], true);
    *out_ += ' ';
    const int more = to - from;
    const std::string tail = repOk_ && more > 0 ? RepTail(more) : std::string();
    if (!tail.empty() && tail.size() < static_cast<std::size_t>(more)) {
      *out_ += tail;
    } else {
      out_->append(static_cast<std::size_t>(more), ' ');
    }
    Advance(more + 1);
  }
}

bool ScreenWriter::ScrollsPossible() const {
  if (caps_.csr.empty() || (caps_.autoMargin && !caps_.lateWrap)) return false;
  return caps_.colours == ColourMode::kNone || caps_.backColourErase;
}

// About what drawing row y anew costs: its glyphs and an erase.
int ScreenWriter::RowCost(int y) const {
  int cost = 4;
  const Cell* cells = Row(y);
  for (int x = 0; x < sc_; ++x) {
    if (!blank_[cells[x].ch]) cost += glyphs_[cells[x].ch].size;
  }
  return cost;
}

void ScreenWriter::ApplyScrolls(const std::vector<ScrollHint>& hints) {
  if (hints.empty() || !ScrollsPossible()) return;
  // Scrolls of one region in one direction in a row are one scroll.
  std::vector<ScrollHint> merged;
  for (ScrollHint h : hints) {
    h.top = std::max(h.top, 1);
    h.bottom = std::min(h.bottom, sr_);
    if (!merged.empty() && merged.back().top == h.top && merged.back().bottom == h.bottom &&
        (merged.back().lines > 0) == (h.lines > 0)) {
      merged.back().lines += h.lines;
    } else {
      merged.push_back(h);
    }
  }
  const Cell black{' ', 0x07};
  for (const ScrollHint& h : merged) {
    const int height = h.bottom - h.top + 1;
    const int n = std::abs(h.lines);
    if (height < 2 || n == 0 || n >= height) continue;
    const bool up = h.lines > 0;
    const std::string& one = up ? caps_.ind : caps_.ri;
    const std::string& many = up ? caps_.indn : caps_.rin;
    if (one.empty() && many.empty()) continue;
    // The rows brought in are blank in the current background; beside a wider terminal's black
    // edge, or where that background is not known, black.
    const bool blackFirst = cols_ > sc_ || EraseKey() == kUnknown;
    const std::uint16_t fill = blackFirst ? Key(black) : EraseKey();

    const bool sameRegion = regionKnown_ && regionTop_ == h.top && regionBottom_ == h.bottom;
    int cost =
        (sameRegion ? 0 : static_cast<int>(Param(caps_.csr, h.top - 1, h.bottom - 1).size())) + 8 +
        (blackFirst ? 6 : 0) + std::min(n * static_cast<int>(one.size()), 6);
    if (one.empty()) cost += 6;
    // Worth it when the rows the scroll puts in place save more than the scroll and the rows it
    // moves out of place cost.
    std::vector<bool> gains(static_cast<std::size_t>(sr_) + 1, false);
    for (int y = h.top; y <= h.bottom; ++y) {
      const int from = up ? y + n : y - n;
      const bool now = RowAsDrawn(y, y);
      const bool after = from >= h.top && from <= h.bottom && RowAsDrawn(y, from);
      if (now && !after) cost += RowCost(y);
      gains[static_cast<std::size_t>(y)] = after && !now;
    }
    int gain = 0;
    for (int y = h.top; y <= h.bottom && gain <= cost; ++y) {
      if (gains[static_cast<std::size_t>(y)]) gain += RowCost(y);
    }
    if (gain <= cost) continue;

    if (blackFirst) SetPen(pens_[black.attr], true);
    Scroll(h.top, h.bottom, h.lines);
    // The copies move with the text; the rows brought in are blank.
    for (int i = 0; i < height; ++i) {
      const int y = up ? h.top + i : h.bottom - i;
      const int from = up ? y + n : y - n;
      auto shownRow = shown_.begin() + (y - 1) * sc_;
      if (from >= h.top && from <= h.bottom) {
        std::copy_n(shown_.begin() + (from - 1) * sc_, sc_, shownRow);
        std::copy_n(drawn_.begin() + (from - 1) * sc_, sc_, drawn_.begin() + (y - 1) * sc_);
        clean_[y - 1] = clean_[from - 1];
      } else {
        std::fill_n(shownRow, sc_, fill);
        clean_[y - 1] = false;
      }
    }
  }
}

void ScreenWriter::Scroll(int top, int bottom, int lines) {
  std::string& out = *out_;
  if (!regionKnown_ || regionTop_ != top || regionBottom_ != bottom) {
    // Setting the region moves the cursor (home, on most terminals).
    out += Param(caps_.csr, top - 1, bottom - 1);
    regionKnown_ = true;
    regionTop_ = top;
    regionBottom_ = bottom;
    cursorKnown_ = false;
  }
  const bool up = lines > 0;
  const int n = std::abs(lines);
  const std::string& one = up ? caps_.ind : caps_.ri;
  const std::string many = Param(up ? caps_.indn : caps_.rin, n);
  MoveTo(1, up ? bottom : top);
  if (!one.empty() && (many.empty() || one.size() * static_cast<std::size_t>(n) <= many.size())) {
    out += Repeated(one, n);
  } else {
    out += many;
  }
  cursorKnown_ = true;
  wrapPending_ = false;
  cursorX_ = 1;
  cursorY_ = up ? bottom : top;
}

void ScreenWriter::Draw(const Screen& screen, int cols, int rows, std::string& out) {
  Fit(screen);
  screen_ = &screen;
  out_ = &out;
  cols_ = cols;
  rows_ = rows;
  const bool visible = screen.cursorVisible && screen.cursorShape != 2 &&
                       screen.Inside(screen.cursorX, screen.cursorY);
  // Hidden before drawing, so that it is not seen going round the screen.
  if (!visible && cursorVisible_ != 0 && !caps_.civis.empty()) {
    out += caps_.civis;
    cursorVisible_ = 0;
  }
  if (needClear_) {
    ClearAll();
  } else {
    ApplyScrolls(screen.scrollHints);
  }
  for (int y = 1; y <= sr_; ++y) DrawRow(y);
  if (visible) {
    MoveTo(screen.cursorX, screen.cursorY);
    if (cursorVisible_ != 1 && !caps_.cnorm.empty()) {
      out += caps_.cnorm;
      cursorVisible_ = 1;
    }
  }
  screen_ = nullptr;
  out_ = nullptr;
}

void ScreenWriter::Notice(std::string_view text, int cols, int rows, std::string& out) {
  screen_ = nullptr;
  out_ = &out;
  cols_ = cols;
  rows_ = rows;
  if (cursorVisible_ != 0 && !caps_.civis.empty()) {
    out += caps_.civis;
    cursorVisible_ = 0;
  }
  SetPen(pens_[0x07], false);
  out += caps_.clear;
  std::size_t at = 0;
  for (int y = 1; y <= rows && at < text.size(); ++y) {
    std::size_t room = static_cast<std::size_t>(std::max(cols, 1));
    if (y == rows && caps_.autoMargin && !caps_.lateWrap) --room;
    if (y > 1 || caps_.clear.empty()) out += Cup(1, y);
    out += text.substr(at, room);
    at += room;
  }
  cursorKnown_ = false;
  wrapPending_ = false;
  needClear_ = true;
  out_ = nullptr;
}

void ScreenWriter::Release(int rows, std::string& out) {
  if (!caps_.csr.empty() && (!regionKnown_ || regionTop_ != 1 || regionBottom_ != rows)) {
    out += Param(caps_.csr, 0, rows - 1);
  }
  if (!(pen_ == Pen{true})) out += caps_.sgr0;
  out += Cup(1, 1);
  if (cursorVisible_ != 1) out += caps_.cnorm;
  Invalidate();
}

}  // namespace inkpeek::tty
