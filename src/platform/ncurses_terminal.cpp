#include "platform/ncurses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <thread>

#include "platform/cp437.h"
#include "platform/ncurses_keys.h"

namespace inkpeek::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A terminating signal seen since the terminal started; the key wait turns it into InputEnded.
volatile std::sig_atomic_t gSignal = 0;

extern "C" void NoteSignal(int signo) {
  gSignal = signo;
}

constexpr std::array<int, 3> kTerminatingSignals = {SIGTERM, SIGHUP, SIGINT};

// How long one key read waits before looking at the signal flag again.
constexpr int kReadSliceMs = 100;
// Reads that fail at once this many times in a row mean the terminal has gone.
constexpr int kMaxFailedReads = 3;

// DOS colour numbers 0-7 to curses colour numbers (DOS 1 is blue, curses 1 is red).
constexpr std::array<short, 8> kDosToCurses = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

struct SavedSignals {
  std::array<struct sigaction, kTerminatingSignals.size()> actions{};
};

SavedSignals SaveSignals() {
  SavedSignals saved;
  for (std::size_t i = 0; i < kTerminatingSignals.size(); ++i) {
    sigaction(kTerminatingSignals[i], nullptr, &saved.actions[i]);
  }
  return saved;
}

void RestoreSignals(const SavedSignals& saved) {
  for (std::size_t i = 0; i < kTerminatingSignals.size(); ++i) {
    sigaction(kTerminatingSignals[i], &saved.actions[i], nullptr);
  }
}

class NcursesTerminal final : public ui::Terminal {
 public:
  NcursesTerminal(SCREEN* screen, const SavedSignals& before);
  ~NcursesTerminal() override;

  void Present(const ui::Screen& screen) override;
  ui::Key ReadKey() override;
  void Pause(int ms) override;
  void Bell() override;
  void Suspend() override;
  void Resume() override;
  void Restore() override;

 private:
  enum class Colours { kSixteen, kEightBold, kNone };
  struct Input {
    bool isKeyCode = false;
    wint_t value = 0;
  };

  void SetUpColours();
  void SetUpGlyphs();
  void InstallSignalHandlers();
  static bool BigEnough() { return LINES >= ui::kScreenRows && COLS >= ui::kScreenCols; }
  short PairFor(int fg, int bg) const;
  cchar_t MakeCell(ui::Cell cell) const;
  cchar_t Blank() const { return MakeCell(ui::Cell{' ', 0x07}); }
  void Draw(const ui::Screen& screen);
  void ApplyScrolls(const ui::Screen& screen);
  void ShowNotice();
  void SetCursor(int state);
  void HandleResize();
  void CheckSignal() const;
  void CheckInputAlive(Clock::time_point started, int timeoutMs);
  std::optional<Input> Read(int timeoutMs);
  Input NextInput();
  std::optional<ui::Key> Decode(Input in);

  SCREEN* screen_;
  SavedSignals before_;
  bool restored_ = false;
  bool suspended_ = false;
  bool utf8_ = false;
  bool hasAltScreen_ = false;
  Colours colours_ = Colours::kNone;
  bool pairZeroIsGreyOnBlack_ = false;
  std::array<wchar_t, 256> glyphs_{};
  ui::Screen last_;
  bool havePresented_ = false;
  bool redrawAll_ = true;
  bool showingNotice_ = false;
  int cursorState_ = -1;
  int failedReads_ = 0;
  std::optional<Input> pending_;
  // A file full of BEL bytes must not ring the terminal hundreds of times: one bell a key.
  bool rangSinceKey_ = false;
  // The rows as last handed to curses, and which of them are known.
  std::array<std::array<ui::Cell, ui::kScreenCols>, ui::kScreenRows> drawn_{};
  std::array<bool, ui::kScreenRows> rowDrawn_{};
};

NcursesTerminal::NcursesTerminal(SCREEN* screen, const SavedSignals& before)
    : screen_(screen), before_(before) {
  set_term(screen_);
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr &&
          (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  const char* smcup = tigetstr("smcup");
  hasAltScreen_ = smcup != nullptr && smcup != reinterpret_cast<char*>(-1) && *smcup != '\0';

  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // A refresh must never stop half way because keys are waiting: the next thing may be a key
  // wait, and the sysop would look at half a screen.
  typeahead(-1);
  // Lets a region scroll of the screen go out as a terminal scroll.
  idlok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);

  SetUpColours();
  SetUpGlyphs();
  InstallSignalHandlers();
}

NcursesTerminal::~NcursesTerminal() {
  Restore();
  delscreen(screen_);
}

void NcursesTerminal::SetUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    colours_ = Colours::kSixteen;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        short cfg = static_cast<short>(kDosToCurses[fg & 7] + ((fg & 8) ? 8 : 0));
        init_pair(PairFor(fg, bg), cfg, kDosToCurses[bg]);
      }
    }
    return;
  }
  if (COLORS < 8 || COLOR_PAIRS < 64) return;
  colours_ = Colours::kEightBold;
  if (COLOR_PAIRS < 65) {
    // 64 pairs for 64 combinations: pair 0 has to be one of them, so it is made grey on black.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    pairZeroIsGreyOnBlack_ = true;
  }
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 8; ++fg) {
      short pair = PairFor(fg, bg);
      if (pair != 0) init_pair(pair, kDosToCurses[fg], kDosToCurses[bg]);
    }
  }
}

short NcursesTerminal::PairFor(int fg, int bg) const {
  switch (colours_) {
    case Colours::kSixteen:
      return static_cast<short>(1 + bg * 16 + fg);
    case Colours::kEightBold: {
      int index = bg * 8 + (fg & 7);
      if (!pairZeroIsGreyOnBlack_) return static_cast<short>(index + 1);
      if (index == 7) return 0;
      return static_cast<short>(index < 7 ? index + 1 : index);
    }
    case Colours::kNone:
      break;
  }
  return 0;
}

void NcursesTerminal::SetUpGlyphs() {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    wchar_t glyph = static_cast<wchar_t>(Cp437ToAscii(byte));
    if (utf8_) {
      auto u = static_cast<wchar_t>(Cp437ToUnicode(byte));
      // A glyph this system thinks wide or unprintable would shift the rest of the row.
      if (wcwidth(u) == 1) glyph = u;
    }
    glyphs_[b] = glyph;
  }
}

void NcursesTerminal::InstallSignalHandlers() {
  gSignal = 0;
  struct sigaction sa {};
  sa.sa_handler = NoteSignal;
  sigemptyset(&sa.sa_mask);
  // File operations elsewhere must not fail with EINTR; the key wait polls the flag anyway.
  sa.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kTerminatingSignals.size(); ++i) {
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (before_.actions[i].sa_handler == SIG_IGN) continue;
    sigaction(kTerminatingSignals[i], &sa, nullptr);
  }
}

cchar_t NcursesTerminal::MakeCell(ui::Cell cell) const {
  int fg = cell.attr & 0x0F;
  int bg = (cell.attr >> 4) & 0x07;
  attr_t attrs = A_NORMAL;
  if (cell.attr & 0x80) attrs |= A_BLINK;
  short pair = 0;
  switch (colours_) {
    case Colours::kSixteen:
      pair = PairFor(fg, bg);
      break;
    case Colours::kEightBold:
      pair = PairFor(fg, bg);
      if (fg & 8) attrs |= A_BOLD;
      break;
    case Colours::kNone:
      if (fg & 8) attrs |= A_BOLD;
      if (bg != 0) attrs |= A_REVERSE;
      break;
  }
  wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
  cchar_t out{};
  setcchar(&out, text, attrs, pair, nullptr);
  return out;
}

void NcursesTerminal::SetCursor(int state) {
  if (state == cursorState_) return;
  curs_set(state);
  cursorState_ = state;
}

void NcursesTerminal::ApplyScrolls(const ui::Screen& screen) {
  for (const ui::ScrollHint& hint : screen.scrollHints) {
    int top = std::max(hint.top, 1);
    int bottom = std::min(hint.bottom, ui::kScreenRows);
    int height = bottom - top + 1;
    if (height < 2 || hint.lines == 0 || hint.lines >= height || -hint.lines >= height) continue;
    wsetscrreg(stdscr, top - 1, bottom - 1);
    scrollok(stdscr, TRUE);
    wscrl(stdscr, hint.lines);
    // The copy of the drawn rows moves with the scroll; the rows it uncovers are drawn anew.
    for (int i = 0; i < height; ++i) {
      int y = hint.lines > 0 ? top + i : bottom - i;
      int from = y + hint.lines;
      bool inside = from >= top && from <= bottom;
      rowDrawn_[y - 1] = inside && rowDrawn_[from - 1];
      if (inside) drawn_[y - 1] = drawn_[from - 1];
    }
    scrollok(stdscr, FALSE);
    wsetscrreg(stdscr, 0, LINES - 1);
  }
}

void NcursesTerminal::Draw(const ui::Screen& screen) {
  if (redrawAll_) {
    cchar_t blank = Blank();
    wbkgrndset(stdscr, &blank);
    werase(stdscr);
    clearok(curscr, TRUE);
    redrawAll_ = false;
    rowDrawn_.fill(false);
  } else {
    ApplyScrolls(screen);
  }
  // Only rows that differ from what was last handed to curses are built again: a key in the
  // viewer changes one or two rows, and curses then also leaves the cursor on the last of them.
  std::array<cchar_t, ui::kScreenCols> row;
  for (int y = 1; y <= ui::kScreenRows; ++y) {
    std::array<ui::Cell, ui::kScreenCols> cells;
    for (int x = 1; x <= ui::kScreenCols; ++x) cells[x - 1] = screen.At(x, y);
    if (rowDrawn_[y - 1] && drawn_[y - 1] == cells) continue;
    for (int x = 1; x <= ui::kScreenCols; ++x) row[x - 1] = MakeCell(cells[x - 1]);
    mvwadd_wchnstr(stdscr, y - 1, 0, row.data(), ui::kScreenCols);
    drawn_[y - 1] = cells;
    rowDrawn_[y - 1] = true;
  }
  bool visible = screen.cursorVisible && screen.cursorShape != 2 &&
                 ui::Screen::Inside(screen.cursorX, screen.cursorY);
  if (visible) wmove(stdscr, screen.cursorY - 1, screen.cursorX - 1);
  SetCursor(visible ? 1 : 0);
  wrefresh(stdscr);
}

void NcursesTerminal::ShowNotice() {
  if (!showingNotice_) {
    cchar_t blank = Blank();
    wbkgrndset(stdscr, &blank);
    clearok(curscr, TRUE);
  }
  showingNotice_ = true;
  werase(stdscr);
  char text[160];
  std::snprintf(text, sizeof text,
                "Inkpeek needs %dx%d; this terminal is %dx%d. Enlarge the window to continue.",
                ui::kScreenCols, ui::kScreenRows, COLS, LINES);
  // Written cell by cell so that a very narrow terminal wraps it instead of losing the end.
  wmove(stdscr, 0, 0);
  waddstr(stdscr, text);
  SetCursor(0);
  wrefresh(stdscr);
}

void NcursesTerminal::Present(const ui::Screen& screen) {
  if (restored_) return;
  last_ = screen;
  havePresented_ = true;
  if (!BigEnough()) {
    ShowNotice();
    return;
  }
  if (showingNotice_) {
    showingNotice_ = false;
    redrawAll_ = true;
  }
  Draw(screen);
}

void NcursesTerminal::HandleResize() {
  // ncurses has resized its windows already; terminals reflow on a resize, so draw everything.
  redrawAll_ = true;
  if (!BigEnough()) {
    ShowNotice();
    return;
  }
  showingNotice_ = false;
  if (havePresented_) {
    last_.scrollHints.clear();
    Draw(last_);
  }
}

void NcursesTerminal::CheckSignal() const {
  if (gSignal != 0) throw ui::InputEnded{128 + gSignal};
}

void NcursesTerminal::CheckInputAlive(Clock::time_point started, int timeoutMs) {
  int savedErrno = errno;
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  bool early = timeoutMs > 0 && elapsed.count() < timeoutMs / 2;
  if (!early && savedErrno != EIO) {
    failedReads_ = 0;
    return;
  }
  // Returned without a key before the time was up: end of input, a hang-up or an interruption.
  struct pollfd pfd {};
  pfd.fd = STDIN_FILENO;
  pfd.events = POLLIN;
  bool broken = savedErrno == EIO;
  if (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
    broken = true;
  }
  if (!broken) return;
  if (++failedReads_ >= kMaxFailedReads) throw ui::InputEnded{1};
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::optional<NcursesTerminal::Input> NcursesTerminal::Read(int timeoutMs) {
  wtimeout(stdscr, timeoutMs);
  wint_t value = 0;
  errno = 0;
  auto started = Clock::now();
  int status = wget_wch(stdscr, &value);
  if (status == ERR) {
    CheckSignal();
    if (timeoutMs > 0) CheckInputAlive(started, timeoutMs);
    return std::nullopt;
  }
  failedReads_ = 0;
  return Input{status == KEY_CODE_YES, value};
}

NcursesTerminal::Input NcursesTerminal::NextInput() {
  for (;;) {
    std::optional<Input> in;
    if (pending_) {
      in = pending_;
      pending_.reset();
    } else {
      CheckSignal();
      in = Read(kReadSliceMs);
      if (!in) continue;
    }
    if (in->isKeyCode && in->value == static_cast<wint_t>(KEY_RESIZE)) {
      HandleResize();
      continue;
    }
    // Keys typed at the size notice would act on a screen the sysop cannot see.
    if (showingNotice_) continue;
    return *in;
  }
}

std::optional<ui::Key> NcursesTerminal::Decode(Input in) {
  const CursesInput current{in.isKeyCode, static_cast<std::uint32_t>(in.value)};
  std::optional<Input> next;
  if (WantsFollower(current)) next = Read(0);
  std::optional<CursesInput> follower;
  if (next) follower = CursesInput{next->isKeyCode, static_cast<std::uint32_t>(next->value)};
  const DecodedKey decoded = DecodeInput(current, follower);
  if (next && !decoded.usedNext) pending_ = next;
  return decoded.key;
}

ui::Key NcursesTerminal::ReadKey() {
  if (restored_) throw ui::InputEnded{1};
  rangSinceKey_ = false;
  if (redrawAll_ && havePresented_ && !showingNotice_ && BigEnough()) Draw(last_);
  for (;;) {
    if (std::optional<ui::Key> key = Decode(NextInput())) return *key;
  }
}

void NcursesTerminal::Pause(int ms) {
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  // Sleeps in slices so that a terminating signal cuts the pause short; keys stay queued.
  while (gSignal == 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) break;
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(kReadSliceMs)));
  }
}

void NcursesTerminal::Bell() {
  if (restored_ || suspended_ || rangSinceKey_) return;
  rangSinceKey_ = true;
  beep();
}

void NcursesTerminal::Suspend() {
  if (restored_ || suspended_) return;
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void NcursesTerminal::Resume() {
  if (restored_ || !suspended_) return;
  reset_prog_mode();
  suspended_ = false;
  cursorState_ = -1;
  redrawAll_ = true;
}

void NcursesTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  if (!suspended_) {
    if (!hasAltScreen_) {
      // Without an alternate screen the shell would come back over our last screen.
      cchar_t blank{};
      wchar_t space[2] = {L' ', L'\0'};
      setcchar(&blank, space, A_NORMAL, 0, nullptr);
      wbkgrndset(stdscr, &blank);
      wclear(stdscr);
      wrefresh(stdscr);
    }
    curs_set(1);
    endwin();
  }
  RestoreSignals(before_);
}

}  // namespace

std::unique_ptr<ui::Terminal> OpenNcursesTerminal(std::string& error) {
  std::setlocale(LC_ALL, "");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set; set it to your terminal's type, e.g. xterm-256color";
    return nullptr;
  }
  SavedSignals before = SaveSignals();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    RestoreSignals(before);
    error = std::string("the terminal type \"") + term +
            "\" (TERM) is unknown or cannot address the cursor; set TERM to your terminal's type";
    return nullptr;
  }
  return std::make_unique<NcursesTerminal>(screen, before);
}

}  // namespace inkpeek::platform
