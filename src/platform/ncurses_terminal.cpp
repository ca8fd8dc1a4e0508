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
#include "platform/ncurses_output.h"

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

// How long a write to a terminal that takes nothing in is waited for, in slices of this.
constexpr int kWriteWaitMs = 100;
constexpr int kMaxWriteWaits = 50;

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
  struct Input {
    bool isKeyCode = false;
    wint_t value = 0;
  };

  std::array<std::string, 256> Glyphs() const;
  void InstallSignalHandlers();
  static bool BigEnough() { return LINES >= ui::kScreenRows && COLS >= ui::kScreenCols; }
  static void Send(const std::string& bytes);
  void Draw(const ui::Screen& screen);
  void ShowNotice();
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
  // The screen goes out through our own writer, in one write per update; curses only sets the
  // terminal up, reads the keys and puts the terminal back.
  std::optional<ScreenWriter> writer_;
  std::string output_;  // kept between updates, so that its room is kept too
  ui::Screen last_;
  bool havePresented_ = false;
  bool redrawAll_ = true;
  bool showingNotice_ = false;
  int failedReads_ = 0;
  std::optional<Input> pending_;
  // A file full of BEL bytes must not ring the terminal hundreds of times: one bell a key.
  bool rangSinceKey_ = false;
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
  // A refresh must never stop half way because keys are waiting.
  typeahead(-1);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);

  // curses's own first refresh: the alternate screen and a cleared screen. stdscr is never
  // written to afterwards, so reading keys from it never refreshes it again.
  wrefresh(stdscr);
  writer_.emplace(ReadTerminalCaps(), Glyphs());
  InstallSignalHandlers();
}

NcursesTerminal::~NcursesTerminal() {
  Restore();
  delscreen(screen_);
}

std::array<std::string, 256> NcursesTerminal::Glyphs() const {
  std::array<std::string, 256> glyphs;
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    glyphs[b].assign(1, Cp437ToAscii(byte));
    if (utf8_) {
      char32_t u = Cp437ToUnicode(byte);
      // A glyph this system thinks wide or unprintable would shift the rest of the row.
      if (wcwidth(static_cast<wchar_t>(u)) == 1) {
        glyphs[b].clear();
        AppendUtf8(glyphs[b], u);
      }
    }
  }
  return glyphs;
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

void NcursesTerminal::Send(const std::string& bytes) {
  std::size_t done = 0;
  int waits = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++waits <= kMaxWriteWaits) {
      struct pollfd pfd {};
      pfd.fd = STDOUT_FILENO;
      pfd.events = POLLOUT;
      poll(&pfd, 1, kWriteWaitMs);
      continue;
    }
    // The terminal has gone: the key wait finds that out and ends the program.
    return;
  }
}

void NcursesTerminal::Draw(const ui::Screen& screen) {
  output_.clear();
  writer_->Draw(screen, COLS, LINES, output_);
  Send(output_);
  redrawAll_ = false;
}

void NcursesTerminal::ShowNotice() {
  showingNotice_ = true;
  char text[160];
  std::snprintf(text, sizeof text,
                "Inkpeek needs %dx%d; this terminal is %dx%d. Enlarge the window to continue.",
                ui::kScreenCols, ui::kScreenRows, COLS, LINES);
  std::string out;
  writer_->Notice(text, COLS, LINES, out);
  Send(out);
}

void NcursesTerminal::Present(const ui::Screen& screen) {
  if (restored_) return;
  last_ = screen;
  havePresented_ = true;
  if (!BigEnough()) {
    ShowNotice();
    return;
  }
  showingNotice_ = false;
  Draw(screen);
}

void NcursesTerminal::HandleResize() {
  // ncurses has resized its windows and would repaint stdscr at the next key read, over our
  // screen: it does that now. Terminals reflow on a resize, so everything is drawn again.
  wrefresh(stdscr);
  writer_->Invalidate();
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
  if (writer_->Caps().bel.empty()) {
    beep();
  } else {
    Send(writer_->Caps().bel);
  }
}

void NcursesTerminal::Suspend() {
  if (restored_ || suspended_) return;
  std::string out;
  writer_->Release(LINES, out);
  Send(out);
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void NcursesTerminal::Resume() {
  if (restored_ || !suspended_) return;
  reset_prog_mode();
  // curses comes back (the alternate screen, a cleared screen) at its next refresh, and puts the
  // keypad mode back at the next key read.
  wrefresh(stdscr);
  suspended_ = false;
  writer_->Invalidate();
  redrawAll_ = true;
}

void NcursesTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  if (!suspended_) {
    std::string out;
    writer_->Release(LINES, out);
    // Without an alternate screen the shell would come back over our last screen.
    if (!hasAltScreen_) out += writer_->Caps().clear;
    Send(out);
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
