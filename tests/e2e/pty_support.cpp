/*
 * Runs a child program on a pseudo-terminal and feeds its output to a libvterm screen that tests
 * query. Output goes from ReadAvailable through ExpandRepeats into libvterm, whose callbacks
 * update the cursor and mode fields and queue key encodings and answers in replies_; FlushReplies
 * writes those back to the child. No thread runs in the background, so the child's output is taken
 * in only during calls on the session, such as WaitUntil, Pump or WaitExit. A separate helper
 * gives a test its own temporary directory.
 */
#include "e2e/pty_support.h"

#include "screen/cp437.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace inkpeek::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string NameOf(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// This filters only what comes from the test runner's environment; an override of the same name
// still gets through, because ChildEnvironment appends it from its own list.
bool NeverInherited(const std::string& name) {
  return name == "TERM" || name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0 ||
         name == "COLUMNS" || name == "LINES" || name == "ESCDELAY" || name == "TERMINFO" ||
         // An empty editor path falls back to these: the sysop's own editor must not start.
         name == "VISUAL" || name == "EDITOR";
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> wanted = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  for (const std::string& entry : overrides) {
    std::string name = NameOf(entry);
    // Dropping the earlier entry of the same name lets the last one win: "TERM=vt100" replaces the
    // default TERM and leaves the two locale entries alone.
    std::erase_if(wanted, [&](const std::string& w) { return NameOf(w) == name; });
    wanted.push_back(entry);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = NameOf(entry);
    if (NeverInherited(name)) continue;
    // An inherited entry gives way to a wanted one, so that the child does not see the same name
    // twice with different values.
    if (std::any_of(wanted.begin(), wanted.end(),
                    [&](const std::string& w) { return NameOf(w) == name; })) {
      continue;
    }
    env.push_back(entry);
  }
  env.insert(env.end(), wanted.begin(), wanted.end());
  return env;
}

int ColourIndex(const VTermColor& c) {
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
  // The default flags are separate from the colour's type, so an indexed colour can still be the
  // terminal's default and needs its own test.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  return c.indexed.idx;
}

}  // namespace

int AnsiToDosColour(int index) {
  static constexpr int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (index < 0 || index > 15) return -1;
  // The low three bits are reordered and the bright bit is carried over: index 3 gives 6, and
  // index 9 gives kOrder[1] + 8 = 12.
  return kOrder[index & 7] + (index & 8);
}

// The emulator is set up before anything can fail, so the screen queries work on a blank screen
// even when error_ is set and pid_ stays -1.
PtySession::PtySession(const PtyOptions& options) : cols_(options.cols), rows_(options.rows) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtySession::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = &PtySession::OnSetTermProp;
  callbacks_.movecursor = &PtySession::OnMoveCursor;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // Without this libvterm's screen layer refuses the switch to the alternate screen, and
  // altScreen_ would never become true.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  if (options.argv.empty()) {
    error_ = "no program given";
    return;
  }
  // Everything the child needs is built before the fork: after it only async-signal-safe calls.
  std::vector<std::string> envStrings = ChildEnvironment(options.env);
  std::vector<char*> argv;
  // These pointers borrow from options.argv and envStrings, which must stay alive and unchanged
  // until the fork; execve wants both arrays to end in a null pointer.
  for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const char* dir = options.workDir.empty() ? nullptr : options.workDir.c_str();
  const bool ignoreHangUp = options.ignoreHangUp;

  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols_);
  ws.ws_row = static_cast<unsigned short>(rows_);
  int master = -1;
  // The child gets the terminal as its standard streams and controlling terminal, already at the
  // requested size, so its first size query is right.
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    error_ = std::string("forkpty failed: ") + std::strerror(errno);
    return;
  }
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    // A blocked signal mask and ignored signals survive execve, so the test runner's settings are
    // cleared here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGWINCH, SIGTSTP}) {
      signal(s, SIG_DFL);
    }
    // Must follow the loop above, which has just put SIGHUP back to its default.
    if (ignoreHangUp) signal(SIGHUP, SIG_IGN);
    if (dir != nullptr && chdir(dir) != 0) {
      static const char kMsg[] = "pty_support: cannot enter the working directory\r\n";
      (void)!write(STDERR_FILENO, kMsg, sizeof kMsg - 1);
      // _exit skips the exit handlers and stdio buffers copied from the parent. Started() is true
      // even on this path: the failure shows as exit code 126 here, or 127 below, with the message
      // on the emulated screen.
      _exit(126);
    }
    // There is no PATH search, so argv[0] must be a path; a relative one is resolved after the
    // chdir, that is, against workDir. execve returns only on failure.
    execve(argv[0], argv.data(), envp.data());
    static const char kMsg[] = "pty_support: cannot start the program\r\n";
    (void)!write(STDERR_FILENO, kMsg, sizeof kMsg - 1);
    _exit(127);
  }
  pid_ = pid;
  master_ = master;
  // Non-blocking mode lets ReadAvailable drain until EAGAIN and keeps WriteToProgram from hanging
  // on a full buffer.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Keeps programs started later from inheriting this end, which would hold the terminal open
  // after HangUp closes it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
  // SIGKILL cannot be caught or ignored, so the blocking Reap ends. A child already reaped is
  // skipped because its pid may belong to another process by now.
  if (pid_ > 0 && !exitCode_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

int PtySession::OnSetTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<PtySession*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = val->boolean != 0;
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean != 0;
  return 1;
}

int PtySession::OnMoveCursor(VTermPos pos, VTermPos, int, void* user) {
  auto* self = static_cast<PtySession*>(user);
  self->cursorRow_ = pos.row;
  self->cursorCol_ = pos.col;
  return 1;
}

void PtySession::OnOutput(const char* bytes, size_t len, void* user) {
  // Called from inside libvterm: queued, and written once libvterm has returned.
  static_cast<PtySession*>(user)->replies_.append(bytes, len);
}

void PtySession::FlushReplies() {
  // WriteToProgram may call ReadAvailable, which calls back into here. The nested call returns at
  // once and the outer loop sends whatever was queued meanwhile, so replies keep their order.
  if (flushing_) return;
  flushing_ = true;
  while (!replies_.empty()) {
    std::string chunk;
    chunk.swap(replies_);
    WriteToProgram(chunk);
  }
  flushing_ = false;
}

// Gives up silently at the deadline or on a write error; bytes not sent by then are dropped.
void PtySession::WriteToProgram(std::string_view bytes) {
  auto deadline = Clock::now() + std::chrono::milliseconds(kPtyTimeoutMs);
  while (!bytes.empty() && master_ >= 0 && Clock::now() < deadline) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    // The program is not reading: keep taking its output so that neither side blocks.
    ReadAvailable();
    struct pollfd pfd {};
    pfd.fd = master_;
    pfd.events = POLLOUT;
    poll(&pfd, 1, 20);
  }
}

void PtySession::SendKeys(std::string_view bytes) {
  WriteToProgram(bytes);
}

void PtySession::SendKey(VTermKey key, VTermModifier mod) {
  // libvterm encodes the key through OnOutput into replies_, so nothing is sent until the flush.
  vterm_keyboard_key(vt_, key, mod);
  FlushReplies();
}

void PtySession::SendChar(char32_t ch, VTermModifier mod) {
  vterm_keyboard_unichar(vt_, static_cast<uint32_t>(ch), mod);
  FlushReplies();
}

// Drains all that is ready without waiting and returns whether any bytes came. Once eof_ is set,
// later calls return false at once.
bool PtySession::ReadAvailable() {
  if (master_ < 0 || eof_) return false;
  bool any = false;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      raw_.append(buf, static_cast<std::size_t>(n));
      // raw_ keeps the bytes as received; only libvterm gets the expanded form.
      std::string expanded = ExpandRepeats(std::string_view(buf, static_cast<std::size_t>(n)));
      vterm_input_write(vt_, expanded.data(), expanded.size());
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO: every copy of the terminal's other end is closed, the program has gone.
    if (n == 0 || (n < 0 && errno != EAGAIN)) eof_ = true;
    break;
  }
  FlushReplies();
  return any;
}

// Terminals such as xterm repeat the last printed character for CSI n b, and the program uses
// it; this libvterm ignores the sequence, so it is expanded here before libvterm sees it.
std::string PtySession::ExpandRepeats(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // scan_ lives across calls, so a sequence cut in two by a read boundary is still recognised:
    // its first bytes give kNone and add nothing, and the whole sequence comes out with its final
    // byte.
    switch (scan_.Take(ch)) {
      case EscapeScan::Piece::kNone:
        break;
      case EscapeScan::Piece::kText:
      case EscapeScan::Piece::kString:
        out += ch;
        break;
      case EscapeScan::Piece::kEscape:
        out += scan_.Sequence();
        break;
      case EscapeScan::Piece::kCsi: {
        const std::string& sequence = scan_.Sequence();
        // Cuts off the two-byte introducer and the final byte: ESC [ 1 2 b has five bytes, so
        // substr(2, 2) leaves "12".
        std::string_view params = std::string_view(sequence).substr(2, sequence.size() - 3);
        bool plain = params.find_first_not_of("0123456789") == std::string_view::npos;
        if (ch == 'b' && plain) {
          // A missing count means one. Sequences with other parameter characters, such as ';' or
          // '?', are not plain and pass through unchanged.
          out += scan_.Repeat(params.empty() ? 1 : std::stoi(std::string(params)));
        } else {
          out += sequence;
        }
        break;
      }
    }
  }
  return out;
}

void PtySession::Pump(int ms) {
  if (master_ < 0 || eof_) {
    // Sleeping keeps the loops in WaitUntil and WaitExit from spinning once there is nothing left
    // to read.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  struct pollfd pfd {};
  pfd.fd = master_;
  pfd.events = POLLIN;
  if (poll(&pfd, 1, ms) > 0) ReadAvailable();
}

bool PtySession::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Reading comes before the test, so even a timeout of 0 takes in pending output and checks
    // `done` once.
    ReadAvailable();
    if (done()) return true;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Waits in slices of at most 50 ms, so that `done` is tested again even when no output
    // arrives; with 30 ms left the slice is 30.
    Pump(static_cast<int>(std::min<long long>(left, 50)));
  }
}

bool PtySession::WaitForText(std::string_view text, int timeoutMs) {
  return WaitUntil([&] { return FindRow(text) != 0; }, timeoutMs);
}

std::u32string PtySession::RowCodePoints(int row) const {
  std::u32string out;
  for (int x = 1; x <= cols_; ++x) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, x - 1}, &cell);
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide glyph
    if (cell.chars[0] == 0) {
      out += U' ';
      continue;
    }
    // A cell may hold a base character followed by combining ones, so the result can have more
    // code points than columns, or fewer where wide glyphs stand.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      out += static_cast<char32_t>(cell.chars[i]);
    }
  }
  return out;
}

std::string PtySession::RowText(int row) const {
  std::string out;
  for (char32_t c : RowCodePoints(row)) AppendUtf8(out, c);
  return out;
}

std::string PtySession::ScreenText() const {
  std::string out;
  for (int y = 1; y <= rows_; ++y) {
    std::string line = RowText(y);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

int PtySession::FindRow(std::string_view text) const {
  for (int y = 1; y <= rows_; ++y) {
    // Rows are searched one at a time, so text that wraps onto the next row is not found.
    if (RowText(y).find(text) != std::string::npos) return y;
  }
  return 0;
}

char32_t PtySession::CharAt(int x, int y) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

CellColours PtySession::ColoursAt(int x, int y) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
  CellColours c;
  c.fgIndex = ColourIndex(cell.fg);
  c.bgIndex = ColourIndex(cell.bg);
  c.bold = cell.attrs.bold != 0;
  c.blink = cell.attrs.blink != 0;
  c.reverse = cell.attrs.reverse != 0;
  c.fg = AnsiToDosColour(c.fgIndex);
  // Bold index 1 becomes DOS 4 and then 12, while index 9 is 12 already and stays. A default
  // foreground stays -1 even when bold.
  if (c.fg >= 0 && c.fg < 8 && c.bold) c.fg += 8;
  c.bg = AnsiToDosColour(c.bgIndex);
  return c;
}

void PtySession::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  // The emulator changes size before the child is told, so the redraw that follows lands on a
  // screen of the new size.
  vterm_set_size(vt_, rows, cols);
  if (master_ < 0) return;
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::WriteToScreen(std::string_view bytes) {
  // Takes in the program's pending output first, so that these bytes land on top of it; they are
  // not added to raw_.
  ReadAvailable();
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void PtySession::Signal(int signo) {
  if (pid_ > 0 && !exitCode_) kill(pid_, signo);
}

void PtySession::HangUp() {
  if (master_ >= 0) {
    close(master_);
    // With -1 here, later reads, writes and resizes skip the closed descriptor, and the destructor
    // does not close it twice.
    master_ = -1;
  }
}

bool PtySession::Reap(bool wait) {
  // A child can be collected only once, so the stored code answers every later call.
  if (exitCode_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return false;
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  // A child killed by SIGKILL (9) gives 137; one that exits by itself keeps its own code.
  if (WIFSIGNALED(status)) exitCode_ = 128 + WTERMSIG(status);
  return true;
}

std::optional<int> PtySession::WaitExit(int timeoutMs) {
  // Without a child pid_ is -1, which waitpid would take to mean any child of the test process.
  if (pid_ <= 0) return std::nullopt;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Reap(false)) {
    if (Clock::now() >= deadline) return std::nullopt;
    // Output must be read while waiting: a child blocked on a full terminal buffer would never get
    // to exit.
    Pump(20);
  }
  // What it wrote last may still wait in the terminal's buffer.
  while (ReadAvailable()) {
  }
  return exitCode_;
}

ScratchDir::ScratchDir(const std::string& source) {
  std::string pattern = (std::filesystem::temp_directory_path() / "inkpeek-e2e-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // On failure path_ stays empty, which callers can see through Path() and which tells the
  // destructor to remove nothing.
  if (mkdtemp(buf.data()) == nullptr) return;
  path_ = buf.data();
  if (!source.empty()) {
    std::filesystem::copy(source, path_, std::filesystem::copy_options::recursive);
  }
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error_code overload reports a failed removal in ec, which is ignored, instead of throwing
  // out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace inkpeek::testing
