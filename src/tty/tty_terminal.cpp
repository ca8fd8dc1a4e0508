#include "tty/tty_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "screen/cp437.h"
#include "term/policy_terminal.h"
#include "tty/tty_keys.h"
#include "tty/tty_output.h"

// Last: the terminfo header defines a macro for the long name of every capability.
#include <term.h>

namespace inkpeek::tty {
namespace {

// A terminating signal seen since the terminal started; the key wait turns it into InputEnded.
volatile std::sig_atomic_t gSignal = 0;
// The window changed size; the key wait draws everything again.
volatile std::sig_atomic_t gResized = 0;
// A stop sent from outside (kill -TSTP); the key wait gives the terminal back first.
volatile std::sig_atomic_t gStopAsked = 0;
// Continued after a stop we did not see coming (SIGSTOP, a whole job stopped): whatever ran
// meanwhile may have changed the terminal's mode and what it shows.
volatile std::sig_atomic_t gContinued = 0;

extern "C" void NoteSignal(int signo) {
  gSignal = signo;
}
extern "C" void NoteResize(int) {
  gResized = 1;
}
extern "C" void NoteStop(int) {
  gStopAsked = 1;
}
extern "C" void NoteContinue(int) {
  gContinued = 1;
  gResized = 1;
}

constexpr std::array<int, 3> kTerminatingSignals = {SIGTERM, SIGHUP, SIGINT};
// Every signal whose handling the terminal changes, given back as it was at the end.
constexpr std::array<int, 6> kHandledSignals = {SIGTERM,  SIGHUP,  SIGINT,
                                                SIGWINCH, SIGTSTP, SIGCONT};

// How long one key read waits before looking at the signal flag again.
constexpr int kReadSliceMs = 100;
// A paste whose end mark has not come after this long without a byte is ended with what came,
// so that a terminal that never sends the mark cannot keep every key after it from being read.
constexpr int kPasteGapMs = 5000;
// Reads that fail at once this many times in a row mean the terminal has gone.
constexpr int kMaxFailedReads = 3;

// How long a write to a terminal that takes nothing in is waited for, in slices of this.
constexpr int kWriteWaitMs = 100;
constexpr int kMaxWriteWaits = 50;

struct SavedSignals {
  std::array<struct sigaction, kHandledSignals.size()> actions{};

  const struct sigaction& Of(int signo) const {
    const auto* at = std::find(kHandledSignals.begin(), kHandledSignals.end(), signo);
    return actions[static_cast<std::size_t>(at - kHandledSignals.begin())];
  }
};

SavedSignals SaveSignals() {
  SavedSignals saved;
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    sigaction(kHandledSignals[i], nullptr, &saved.actions[i]);
  }
  return saved;
}

void RestoreSignals(const SavedSignals& saved) {
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    sigaction(kHandledSignals[i], &saved.actions[i], nullptr);
  }
}

// Every key string of the terminal's entry, by capability name.
std::vector<std::pair<std::string, std::string>> KeyCaps() {
  std::vector<std::pair<std::string, std::string>> caps;
  for (std::size_t i = 0; strnames[i] != nullptr; ++i) {
    if (strnames[i][0] != 'k') continue;
    const char* s = tigetstr(strnames[i]);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1) || *s == '\0') continue;
    caps.emplace_back(strnames[i], s);
  }
  return caps;
}

// ESCDELAY from the environment, read as other full-screen programs read it (one that is no
// number gets their one-second default); without it 25 ms, so that Esc does not lag.
int EscapeDelayMs() {
  const char* env = std::getenv("ESCDELAY");
  if (env == nullptr) return 25;
  char* end = nullptr;
  const long value = std::strtol(env, &end, 0);
  if (end == env || *end != '\0' || value < 0 || value > INT_MAX) return 1000;
  return static_cast<int>(value);
}

// The terminal's mode while the program runs, made from the shell's: every key as typed and at
// once (Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q too), nothing echoed, no newline translation either
// way (the writer moves down with a bare line feed), no flush of typed keys on a signal.
termios ProgramMode(termios mode) {
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  mode.c_lflag |= NOFLSH;
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | BRKINT | PARMRK);
  mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

void SetMode(const termios& mode) {
  while (tcsetattr(STDOUT_FILENO, TCSADRAIN, &mode) != 0 && errno == EINTR) {
  }
}

class TtyDevice final : public term::Device {
 public:
  TtyDevice(const termios& shellMode, const SavedSignals& before);
  ~TtyDevice() override;

  term::WindowSize Size() const override { return {cols_, rows_}; }
  term::Happening Wait(int ms, term::Listen listen) override;
  void Draw(const Screen& screen) override;
  void Invalidate() override { writer_->Invalidate(); }
  void ShowNotice(std::string_view text) override;
  void Ring() override;
  void Release() override;
  void TakeBack() override;
  void StopHere() override;
  void Leave(bool released) override;

 private:
  struct Input {
    KeyInput key;
    bool resize = false;
  };
  enum class Fill { kBytes, kNothing, kInterrupted, kBroken };

  std::array<std::string, 256> Glyphs() const;
  std::array<char32_t, 128> HighBytes() const;
  void InstallSignalHandlers();
  void ReadSize();
  std::string TakeOver(bool atStart) const;
  std::string GiveBack() const;
  static void Send(const std::string& bytes);
  void TakeBackIfContinued();
  std::optional<term::Happening> Signalled();
  void CheckSignal() const;
  void NoteFailedRead();
  Fill ReadBytes(int timeoutMs);
  std::optional<Input> Read(int timeoutMs);
  term::Happening WaitForKey(int sliceMs);
  std::optional<Key> Decode(Input in);

  termios shellMode_;
  termios programMode_;
  SavedSignals before_;
  bool released_ = false;  // the terminal is a child program's, or the shell's for good
  bool left_ = false;
  bool utf8_ = false;
  bool hasAltScreen_ = false;
  int rows_ = 24;
  int cols_ = 80;
  int entryRows_ = 0;  // the size the terminfo entry gives, for a terminal that tells none
  int entryCols_ = 0;
  int escDelayMs_ = 25;
  // The entry's strings for taking the terminal over and giving it back.
  std::string enacs_, smcup_, rmcup_, smkx_, rmkx_, smm_, rmm_, plainAttrs_, rmir_, margins_;
  // Bracketed paste, where the entry names its strings: pasted text comes between marks, so
  // that it is never read as keys.
  std::string pasteOn_, pasteOff_;
  std::optional<KeyParser> keys_;
  // The screen goes out through our own writer, in one write per update.
  std::optional<ScreenWriter> writer_;
  std::string output_;  // kept between updates, so that its room is kept too
  int failedReads_ = 0;
  std::int64_t lastBytesMs_ = 0;  // when bytes last came, for the gap in a paste
  std::optional<Input> pending_;
};

TtyDevice::TtyDevice(const termios& shellMode, const SavedSignals& before)
    : shellMode_(shellMode), programMode_(ProgramMode(shellMode)), before_(before) {
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr &&
          (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  enacs_ = TerminfoString("enacs");
  smcup_ = TerminfoString("smcup");
  rmcup_ = TerminfoString("rmcup");
  hasAltScreen_ = !smcup_.empty();
  smkx_ = TerminfoString("smkx");
  rmkx_ = TerminfoString("rmkx");
  // The meta key's mode only where it can be switched off again at the end.
  rmm_ = TerminfoString("rmm");
  if (!rmm_.empty()) smm_ = TerminfoString("smm");
  // Bracketed paste likewise only where it can be switched off again.
  pasteOff_ = TerminfoString("BD");
  if (!pasteOff_.empty()) pasteOn_ = TerminfoString("BE");
  plainAttrs_ = TerminfoString("sgr0");
  if (plainAttrs_.empty())
    plainAttrs_ = TerminfoString("rmacs") + TerminfoString("rmso") + TerminfoString("rmul");
  rmir_ = TerminfoString("rmir");
  const std::string smam = TerminfoString("smam");
  const std::string rmam = TerminfoString("rmam");
  if (!smam.empty() && !rmam.empty()) margins_ = tigetflag("am") > 0 ? smam : rmam;
  entryRows_ = tigetnum("lines");
  entryCols_ = tigetnum("cols");
  escDelayMs_ = EscapeDelayMs();
  keys_.emplace(TerminfoKeySequences(KeyCaps()), utf8_, HighBytes());
  ReadSize();

  // Everything that allocates comes first: once the mode is set nothing may throw before the
  // terminal is ours to give back.
  writer_.emplace(ReadTerminalCaps(), Glyphs());
  const std::string takeOver = TakeOver(true);
  SetMode(programMode_);
  Send(takeOver);
  InstallSignalHandlers();
}

TtyDevice::~TtyDevice() {
  // Left already unless the policy above never got it.
  if (!left_) Leave(released_);
  del_curterm(cur_term);
}

std::array<std::string, 256> TtyDevice::Glyphs() const {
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

// Outside UTF-8 a typed byte past ASCII is the locale's character for it.
std::array<char32_t, 128> TtyDevice::HighBytes() const {
  std::array<char32_t, 128> chars{};
  if (utf8_) return chars;
  for (int b = 128; b < 256; ++b) {
    const wint_t c = btowc(b);
    if (c != WEOF) chars[static_cast<std::size_t>(b - 128)] = static_cast<char32_t>(c);
  }
  return chars;
}

void TtyDevice::InstallSignalHandlers() {
  gSignal = 0;
  gResized = 0;
  gStopAsked = 0;
  struct sigaction sa {};
  sa.sa_handler = NoteSignal;
  sigemptyset(&sa.sa_mask);
  // File operations elsewhere must not fail with EINTR; the key wait polls the flags anyway.
  sa.sa_flags = SA_RESTART;
  for (int signo : kTerminatingSignals) {
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (before_.Of(signo).sa_handler == SIG_IGN) continue;
    sigaction(signo, &sa, nullptr);
  }
  // Resizes and stops are ours only where nobody before us took them over or ignored them.
  if (before_.Of(SIGWINCH).sa_handler == SIG_DFL) {
    sa.sa_handler = NoteResize;
    sigaction(SIGWINCH, &sa, nullptr);
  }
  if (before_.Of(SIGTSTP).sa_handler == SIG_DFL) {
    sa.sa_handler = NoteStop;
    sigaction(SIGTSTP, &sa, nullptr);
  }
  if (before_.Of(SIGCONT).sa_handler == SIG_DFL) {
    sa.sa_handler = NoteContinue;
    sigaction(SIGCONT, &sa, nullptr);
  }
}

// The size the terminal reports, dimension by dimension the entry's where it reports none.
void TtyDevice::ReadSize() {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = {};
  rows_ = ws.ws_row > 0 ? ws.ws_row : (entryRows_ > 0 ? entryRows_ : 24);
  cols_ = ws.ws_col > 0 ? ws.ws_col : (entryCols_ > 0 ? entryCols_ : 80);
}

// What takes the terminal over: (at the start, the line-drawing set enabled) the alternate
// screen, the whole screen as the scroll region, no attributes, no insert mode, the margin mode
// of the entry, the keypad's application mode, the meta key's and bracketed paste, and a cleared
// screen until the first screen is drawn.
std::string TtyDevice::TakeOver(bool atStart) const {
  std::string out = atStart ? enacs_ : std::string();
  out += smcup_;
  out += ExpandTerminfo(writer_->Caps().csr, 0, rows_ - 1);
  out += plainAttrs_;
  out += rmir_;
  out += margins_;
  out += smkx_;
  out += smm_;
  out += pasteOn_;
  out += writer_->Caps().clear;
  return out;
}

// What gives it back after the writer's Release: the cursor on the bottom line, the normal
// screen, the tab position counted from the left again, the keypad's and the meta key's normal
// modes, pastes as typed. Every mode TakeOver sets is undone here or by Release.
std::string TtyDevice::GiveBack() const {
  std::string out = ExpandTerminfo(writer_->Caps().cup, rows_ - 1, 0);
  out += rmcup_;
  out += '\r';
  out += rmkx_;
  if (!smm_.empty()) out += rmm_;
  if (!pasteOn_.empty()) out += pasteOff_;
  return out;
}

void TtyDevice::Send(const std::string& bytes) {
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

void TtyDevice::Draw(const Screen& screen) {
  output_.clear();
  writer_->Draw(screen, cols_, rows_, output_);
  Send(output_);
}

void TtyDevice::ShowNotice(std::string_view text) {
  std::string out;
  writer_->Notice(text, cols_, rows_, out);
  Send(out);
}

// After a stop from outside the shell had the terminal: its mode, the alternate screen and the
// keypad may all have changed, so the terminal is taken over again.
void TtyDevice::TakeBackIfContinued() {
  if (gContinued == 0) return;
  gContinued = 0;
  if (released_) return;
  SetMode(programMode_);
  ReadSize();
  // Plain first, so that what the alternate screen saves (the cursor, shown) is what the end
  // brings back.
  std::string out;
  writer_->Release(rows_, out);
  out += TakeOver(false);
  Send(out);
  writer_->Invalidate();
}

// A terminating signal, a stop from outside or a resize (a continue after a stop among them).
std::optional<term::Happening> TtyDevice::Signalled() {
  using Kind = term::Happening::Kind;
  if (gSignal != 0) return term::Happening{Kind::kEnded, {}, 128 + gSignal};
  if (gStopAsked != 0) {
    gStopAsked = 0;
    return term::Happening{Kind::kStopAsked};
  }
  if (gResized != 0) {
    gResized = 0;
    TakeBackIfContinued();
    ReadSize();
    return term::Happening{Kind::kResized};
  }
  return std::nullopt;
}

void TtyDevice::CheckSignal() const {
  if (gSignal != 0) throw InputEnded{128 + gSignal};
}

void TtyDevice::NoteFailedRead() {
  if (++failedReads_ >= kMaxFailedReads) throw InputEnded{1};
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Waits up to `timeoutMs` for bytes from the keyboard and hands them to the key parser.
TtyDevice::Fill TtyDevice::ReadBytes(int timeoutMs) {
  struct pollfd pfd {};
  pfd.fd = STDIN_FILENO;
  pfd.events = POLLIN;
  const int ready = poll(&pfd, 1, timeoutMs);
  if (ready < 0) return errno == EINTR ? Fill::kInterrupted : Fill::kBroken;
  if (ready == 0) return Fill::kNothing;
  // A hang-up or an error with nothing left to read.
  if ((pfd.revents & POLLIN) == 0) return Fill::kBroken;
  char bytes[256];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n > 0) {
    keys_->Feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    return Fill::kBytes;
  }
  if (n < 0 && errno == EINTR) return Fill::kInterrupted;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Fill::kNothing;
  // End of input, or EIO from a terminal that has hung up.
  return Fill::kBroken;
}

// The next input, waiting up to `timeoutMs` for it to start; once a key sequence has started,
// each byte of its rest is waited for up to the escape delay. A paste takes as long as its
// bytes take to come, with the waits as they would be for its first byte.
std::optional<TtyDevice::Input> TtyDevice::Read(int timeoutMs) {
  for (;;) {
    if (gResized != 0) return Input{{}, true};
    if (std::optional<KeyInput> key = keys_->Next()) return Input{*key};
    const bool pasting = keys_->InPaste();
    const bool started = keys_->Holding() && !pasting;
    switch (ReadBytes(started ? escDelayMs_ : timeoutMs)) {
      case Fill::kBytes:
        failedReads_ = 0;
        lastBytesMs_ = Milliseconds();
        continue;
      case Fill::kNothing:
        if (started) {
          if (std::optional<KeyInput> key = keys_->Next(true)) return Input{*key};
          continue;
        }
        if (pasting && Milliseconds() - lastBytesMs_ >= kPasteGapMs) {
          if (std::optional<KeyInput> key = keys_->Next(true)) return Input{*key};
        }
        if (timeoutMs > 0) failedReads_ = 0;
        return std::nullopt;
      case Fill::kInterrupted:
        CheckSignal();
        if (gResized != 0) continue;
        return std::nullopt;
      case Fill::kBroken:
        CheckSignal();
        if (timeoutMs > 0) NoteFailedRead();
        return std::nullopt;
    }
  }
}

std::optional<Key> TtyDevice::Decode(Input in) {
  std::optional<Input> next;
  if (WantsFollower(in.key)) next = Read(0);
  std::optional<KeyInput> follower;
  if (next && !next->resize) follower = next->key;
  const DecodedKey decoded = DecodeInput(in.key, follower);
  if (next && !decoded.usedNext) pending_ = next;
  return decoded.key;
}

// One key, or the first signal or resize, waiting at most a slice.
term::Happening TtyDevice::WaitForKey(int sliceMs) {
  std::optional<Input> in;
  if (pending_) {
    in = pending_;
    pending_.reset();
  } else {
    if (std::optional<term::Happening> signalled = Signalled()) return *signalled;
    in = Read(sliceMs);
    if (!in) return {};
  }
  if (in->resize) {
    if (std::optional<term::Happening> signalled = Signalled()) return *signalled;
    return {};
  }
  if (in->key == KeyInput::Key(KeyCode::kPaste)) {
    term::Happening pasted{term::Happening::Kind::kPasted};
    pasted.pasted = keys_->TakePaste();
    return pasted;
  }
  if (std::optional<Key> key = Decode(*in))
    return term::Happening{term::Happening::Kind::kKey, *key};
  return {};
}

// Signals, stops and resizes are seen at least every read slice.
term::Happening TtyDevice::Wait(int ms, term::Listen listen) {
  const int slice = ms < 0 ? kReadSliceMs : std::min(ms, kReadSliceMs);
  if (listen == term::Listen::kKeys) return WaitForKey(slice);
  if (listen == term::Listen::kEndOnly) {
    if (gSignal != 0) return term::Happening{term::Happening::Kind::kEnded, {}, 128 + gSignal};
    // poll, unlike a sleep, returns early when a signal comes.
    poll(nullptr, 0, slice);
    return {};
  }
  // Keys stay queued meanwhile; a signal that came during the sleep is seen before it ends.
  if (std::optional<term::Happening> signalled = Signalled()) return *signalled;
  poll(nullptr, 0, slice);
  if (std::optional<term::Happening> signalled = Signalled()) return *signalled;
  return {};
}

void TtyDevice::Ring() {
  // A terminal without a bell string has no bell to ring.
  if (!writer_->Caps().bel.empty()) Send(writer_->Caps().bel);
}

void TtyDevice::Release() {
  std::string out;
  writer_->Release(rows_, out);
  out += GiveBack();
  Send(out);
  // The mode as it stands now is the one to come back to.
  termios mode{};
  if (tcgetattr(STDOUT_FILENO, &mode) == 0) programMode_ = mode;
  SetMode(shellMode_);
  released_ = true;
}

void TtyDevice::TakeBack() {
  SetMode(programMode_);
  // The child may have seen the window change size.
  ReadSize();
  Send(TakeOver(false));
  released_ = false;
  // Taken back already: a continue seen meanwhile needs nothing more.
  gContinued = 0;
  writer_->Invalidate();
}

// Ctrl-Z is a key like any other here, but a stop sent from outside stops the program as the
// shell expects, with its terminal released by the policy first.
void TtyDevice::StopHere() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  // The continue's resize is the policy's to draw, once, after the terminal is taken back.
  gResized = 0;
}

void TtyDevice::Leave(bool released) {
  if (left_) return;
  left_ = true;
  if (!released) {
    std::string out;
    writer_->Release(rows_, out);
    // Without an alternate screen the shell would come back over our last screen.
    if (!hasAltScreen_) out += writer_->Caps().clear;
    out += GiveBack();
    Send(out);
    SetMode(shellMode_);
  }
  released_ = true;
  RestoreSignals(before_);
}

}  // namespace

std::unique_ptr<Terminal> OpenTtyTerminal(std::string& error) {
  std::setlocale(LC_ALL, "");
  termios shellMode{};
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) ||
      tcgetattr(STDOUT_FILENO, &shellMode) != 0) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set; set it to your terminal's type, e.g. xterm-256color";
    return nullptr;
  }
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != 0) {
    error = std::string("the terminal type \"") + term +
            "\" (TERM) is unknown; set TERM to your terminal's type";
    return nullptr;
  }
  // A full screen needs a cursor that can be put anywhere (not so on "dumb").
  if (TerminfoString("cup").empty()) {
    del_curterm(cur_term);
    error = std::string("the terminal type \"") + term +
            "\" (TERM) cannot address the cursor; set TERM to your terminal's type";
    return nullptr;
  }
  return std::make_unique<term::PolicyTerminal>(
      std::make_unique<TtyDevice>(shellMode, SaveSignals()));
}

}  // namespace inkpeek::tty
