// The built program and `less -R` side by side, each in a pseudo-terminal of 80 x 25 (the log
// scrolled also at 132 x 50) with TERM=xterm-256color and C.UTF-8, read through libvterm: bytes
// sent to the terminal per key, time to answer a key, start-up time and peak memory, and the same
// for big inputs. It prints figures and asserts nothing; a step that does not come about is
// reported as "n/a".
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_data.h"
#include "e2e/pty_support.h"
#include "host/text_lines.h"
#include "render/colour_text.h"
#include "support/game_fixture.h"

namespace inkpeek::bench {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using testing::ScratchDir;
using Clock = std::chrono::steady_clock;

// The screen counts as settled once nothing has arrived for this long.
constexpr int kQuietMs = 200;
// A key that draws nothing at all is given up on after this long.
constexpr int kFirstByteLimitMs = 2000;
constexpr int kTitlePauseMs = 2000;
constexpr int kLineSteps = 20;
constexpr int kPageSteps = 10;

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// What one key (or the start) made the program send, and how long until the last byte of it.
struct Answer {
  std::size_t bytes = 0;
  double ms = 0;
  bool answered = false;
};

// Takes output until nothing has come for kQuietMs; `sent` is when the key went out.
Answer AwaitQuiet(PtySession& s, Clock::time_point sent, std::size_t before,
                  int firstByteLimitMs = kFirstByteLimitMs) {
  Clock::time_point last = sent;
  std::size_t seen = s.BytesReceived();
  bool any = seen != before;
  if (any) last = Clock::now();
  for (;;) {
    s.Pump(5);
    Clock::time_point now = Clock::now();
    if (s.BytesReceived() != seen) {
      seen = s.BytesReceived();
      last = now;
      any = true;
      continue;
    }
    double quiet = MsBetween(last, now);
    if (any && quiet >= kQuietMs) break;
    if (!any && quiet >= firstByteLimitMs) break;
  }
  return Answer{seen - before, any ? MsBetween(sent, last) : 0, any};
}

// Sends a key and waits for the screen to settle.
Answer Press(PtySession& s, const std::function<void(PtySession&)>& send) {
  // Anything still on its way belongs to the key before.
  AwaitQuiet(s, Clock::now(), s.BytesReceived(), 0);
  std::size_t before = s.BytesReceived();
  Clock::time_point sent = Clock::now();
  send(s);
  return AwaitQuiet(s, sent, before);
}

void Down(PtySession& s) {
  s.SendKey(VTERM_KEY_DOWN);
}
void Up(PtySession& s) {
  s.SendKey(VTERM_KEY_UP);
}
void PageDown(PtySession& s) {
  s.SendKey(VTERM_KEY_PAGEDOWN);
}

// Several presses of one key: the figures of each.
struct Series {
  std::vector<double> bytes;
  std::vector<double> ms;
  int unanswered = 0;
  void Add(const Answer& a) {
    if (!a.answered) {
      ++unanswered;
      return;
    }
    bytes.push_back(static_cast<double>(a.bytes));
    ms.push_back(a.ms);
  }
};

// The bytes as C-style text, escape sequences readable.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (b == 0x1b) {
      out += "\\e";
    } else if (b < 0x20 || b == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

// With --dump: what one press sent, byte for byte.
bool gDump = false;
// The program measured: this build's, or another given with --program.
std::string gProgram = INKPEEK_BINARY;
// With --scroll-only: the 500-line log alone, for a quick look at the bytes.
bool gScrollOnly = false;
// With --big-only: the big logs alone; with --no-gigabyte, without the 1 GB one.
bool gBigOnly = false;
bool gGigabyte = true;
// The size of the pseudo-terminals: 80 x 25 but for the log scrolled again in a big window.
int gCols = 80;
int gRows = 25;

void DumpPress(PtySession& s, const char* what, const std::function<void(PtySession&)>& send) {
  if (!gDump) return;
  std::size_t before = s.BytesReceived();
  Answer a = Press(s, send);
  std::printf("%s (%zu bytes):\n%s\n\n", what, a.bytes,
              Escaped(std::string_view(s.RawOutput()).substr(before)).c_str());
}

Series PressSeveral(PtySession& s, int times, const std::function<void(PtySession&)>& send) {
  Series series;
  for (int i = 0; i < times; ++i) series.Add(Press(s, send));
  return series;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// "median (min-max)", or n/a.
std::string Spread(const std::vector<double>& v, int decimals) {
  if (v.empty()) return "n/a";
  auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::string text = Fixed(Median(v), decimals);
  if (*lo != *hi) text += " (" + Fixed(*lo, decimals) + "-" + Fixed(*hi, decimals) + ")";
  return text;
}

// The process the session started: the one child of this process still running.
std::optional<int> ChildPid() {
  const int self = static_cast<int>(getpid());
  std::optional<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // pid (comm) state ppid ...: the command name may hold blanks, so read after its ')'.
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == self) found = std::stoi(name);
  }
  return found;
}

// The memory of the session's program, in KiB: its peak resident set so far (VmHWM), and of
// the resident set now, the part that is its own (RssAnon: heap and stack, not the pages of the
// program file and shared libraries, which other processes share).
struct Memory {
  std::optional<long> peakKb;
  std::optional<long> anonKb;
};

Memory PeakMemoryKb() {
  Memory m;
  std::optional<int> pid = ChildPid();
  if (!pid) return m;
  std::ifstream status("/proc/" + std::to_string(*pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) m.peakKb = std::stol(line.substr(6));
    if (line.rfind("RssAnon:", 0) == 0) m.anonKb = std::stol(line.substr(8));
  }
  return m;
}

std::string Kb(const Memory& m) {
  if (!m.peakKb) return "n/a";
  std::string text = std::to_string(*m.peakKb) + " KiB";
  if (m.anonKb) text += " (own " + std::to_string(*m.anonKb) + ")";
  return text;
}

std::string Ms(const Answer& a) {
  return a.answered ? Fixed(a.ms, 1) + " ms" : "n/a";
}
std::string Bytes(const Answer& a) {
  return a.answered ? std::to_string(a.bytes) : "n/a";
}

// --- The program ---------------------------------------------------------------------------

const std::string kMenuTitle = "L.O.R.D. Inkpeek 1.1";

bool MenuShown(const PtySession& s) {
  return s.FindRow(kMenuTitle) != 0 && s.FindRow("  Quit") != 0 &&
         s.CharAt(gCols, gRows) == U'\u2592';
}

// A scratch working directory with INKPEEK.CFG and the game in GAME/.
struct GameDir {
  ScratchDir root;
  std::string Game() const { return root.Path() + "/GAME"; }
  GameDir() {
    std::filesystem::create_directories(Game());
    testing::WriteBytes(root.Path() + "/INKPEEK.CFG", MakeBenchConfig("GAME"));
  }
};

struct ProgramRun {
  std::unique_ptr<PtySession> session;
  Answer title;                  // from the start to the title screen drawn
  std::optional<double> menuMs;  // from the start to the menu drawn, the title pause taken off
};

ProgramRun StartProgram(const GameDir& dir) {
  ProgramRun run;
  PtyOptions options;
  options.argv = {gProgram};
  options.workDir = dir.root.Path();
  options.cols = gCols;
  options.rows = gRows;
  Clock::time_point started = Clock::now();
  run.session = std::make_unique<PtySession>(options);
  PtySession& s = *run.session;
  if (!s.Started()) {
    std::fprintf(stderr, "cannot start %s: %s\n", gProgram.c_str(), s.Error().c_str());
    return run;
  }
  // The title screen is followed by a pause of 2000 ms: plenty of quiet to see it settle.
  run.title = AwaitQuiet(s, started, 0, 5000);
  if (s.WaitUntil([&] { return MenuShown(s); })) {
    Answer menu = AwaitQuiet(s, started, 0);
    run.menuMs = menu.ms - kTitlePauseMs;
  } else {
    std::fprintf(stderr, "the main menu did not appear:\n%s\n", s.ScreenText().c_str());
  }
  return run;
}

// Esc leaves what is open and moves the menu's bar to Quit; Enter ends the program.
void QuitProgram(PtySession& s, int escapes) {
  for (int i = 0; i < escapes; ++i) Press(s, [](PtySession& p) { p.SendKey(VTERM_KEY_ESCAPE); });
  Press(s, [](PtySession& p) { p.SendKey(VTERM_KEY_ESCAPE); });
  s.SendKey(VTERM_KEY_ENTER);
  std::optional<int> code = s.WaitExit();
  if (!code || *code != 0) std::fprintf(stderr, "the program did not quit cleanly\n");
}

// A menu letter, and the screen it opens drawn (`marker` on it): the time until it is shown,
// the bytes until it has settled. (A big file is looked through further once its first page is
// shown, and its line count drawn again when that is done.)
Answer OpenFromMenu(PtySession& s, char letter, const std::string& marker) {
  AwaitQuiet(s, Clock::now(), s.BytesReceived(), 0);
  std::size_t before = s.BytesReceived();
  Clock::time_point sent = Clock::now();
  s.SendKeys(std::string(1, letter));
  if (!s.WaitForText(marker, 60000)) {
    std::fprintf(stderr, "\"%s\" did not appear:\n%s\n", marker.c_str(), s.ScreenText().c_str());
    return Answer{};
  }
  const double shownMs = MsBetween(sent, Clock::now());
  const Answer settled = AwaitQuiet(s, sent, before);
  return Answer{settled.bytes, shownMs, true};
}

// --- less ----------------------------------------------------------------------------------

std::string LessProgram() {
  std::string configured = LESS_PROGRAM;
  if (!configured.empty() && access(configured.c_str(), X_OK) == 0) return configured;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/less";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

struct LessRun {
  std::unique_ptr<PtySession> session;
  Answer first;  // from the start to the first screen drawn
};

LessRun StartLess(const std::string& file) {
  LessRun run;
  PtyOptions options;
  options.argv = {LessProgram(), "-R", file};
  options.cols = gCols;
  options.rows = gRows;
  options.workDir = std::filesystem::path(file).parent_path().string();
  // The user's own settings and input filters stay out of it.
  options.env = {"LESS=",          "LESSOPEN=",           "LESSCLOSE=",
                 "LESSHISTFILE=-", "LESSKEYIN=/dev/null", "LESSKEY=/dev/null"};
  Clock::time_point started = Clock::now();
  run.session = std::make_unique<PtySession>(options);
  if (!run.session->Started()) {
    std::fprintf(stderr, "cannot start less: %s\n", run.session->Error().c_str());
    return run;
  }
  run.first = AwaitQuiet(*run.session, started, 0, 5000);
  return run;
}

void QuitLess(PtySession& s) {
  s.SendKeys("q");
  if (!s.WaitExit()) std::fprintf(stderr, "less did not quit\n");
}

// --- The figures ---------------------------------------------------------------------------

// The keys one viewer is driven with.
struct Keys {
  std::function<void(PtySession&)> down;
  std::function<void(PtySession&)> up;
  std::function<void(PtySession&)> pageDown;
};

const Keys kArrowKeys{Down, Up, PageDown};
// less's own one-key commands, which it does not echo on its prompt line as it does the bytes of
// a cursor key's escape sequence.
const Keys kLessLetters{[](PtySession& s) { s.SendKeys("j"); },
                        [](PtySession& s) { s.SendKeys("k"); },
                        [](PtySession& s) { s.SendKeys(" "); }};

// Scrolling the 500-line file: the same presses in the same order for each viewer.
struct ScrollFigures {
  Answer first;
  Series lineDown;
  Series lineUp;
  Series pageDown;
  Memory peakKb;
};

ScrollFigures Scroll(PtySession& s, const char* who, const Keys& keys) {
  ScrollFigures f;
  if (gDump) {
    std::printf("== %s\n", who);
    DumpPress(s, "line down", keys.down);
    DumpPress(s, "line up", keys.up);
    DumpPress(s, "page down", keys.pageDown);
    DumpPress(s, "page up", [](PtySession& p) { p.SendKey(VTERM_KEY_PAGEUP); });
  }
  f.lineDown = PressSeveral(s, kLineSteps, keys.down);
  f.lineUp = PressSeveral(s, kLineSteps, keys.up);
  f.pageDown = PressSeveral(s, kPageSteps, keys.pageDown);
  f.peakKb = PeakMemoryKb();
  return f;
}

void DumpFirst(const PtySession& s, const char* who, std::size_t from, std::size_t to) {
  if (!gDump) return;
  std::printf("== %s: first screen (%zu bytes)\n%s\n\n", who, to - from,
              Escaped(std::string_view(s.RawOutput()).substr(from, to - from)).c_str());
}

struct Table {
  std::vector<std::string> head;
  std::vector<std::vector<std::string>> rows;
  void Add(std::vector<std::string> row) { rows.push_back(std::move(row)); }
  void Print() const {
    std::vector<std::size_t> width(head.size(), 0);
    auto widen = [&](const std::vector<std::string>& r) {
      for (std::size_t i = 0; i < r.size() && i < width.size(); ++i) {
        width[i] = std::max(width[i], r[i].size());
      }
    };
    widen(head);
    for (const auto& r : rows) widen(r);
    auto line = [&](const std::vector<std::string>& r) {
      std::string out = "|";
      for (std::size_t i = 0; i < width.size(); ++i) {
        std::string cell = i < r.size() ? r[i] : "";
        out += " " + cell + std::string(width[i] - cell.size(), ' ') + " |";
      }
      std::printf("%s\n", out.c_str());
    };
    line(head);
    std::string rule = "|";
    for (std::size_t w : width) rule += std::string(w + 2, '-') + "|";
    std::printf("%s\n", rule.c_str());
    for (const auto& r : rows) line(r);
    std::printf("\n");
  }
};

std::string WriteFile(const std::string& path, const std::string& bytes) {
  testing::WriteBytes(path, bytes);
  return path;
}

std::string PerKey(const Series& s) {
  std::string text = Spread(s.bytes, 0);
  if (s.unanswered > 0) text += " [" + std::to_string(s.unanswered) + " drew nothing]";
  return text;
}

std::string PerKeyMs(const Series& s) {
  return s.ms.empty() ? "n/a" : Spread(s.ms, 2) + " ms";
}

std::string MsSpread(const std::vector<double>& v) {
  return v.empty() ? "n/a" : Spread(v, 1) + " ms";
}

// Start-up alone, several times: the program up to its title screen (then ended with SIGTERM,
// which it leaves through its normal clean-up), less up to its first screen.
void StartUpRuns(int runs, const GameDir& dir, const std::string& lessFile,
                 std::vector<double>& titles, std::vector<double>& lessFirst) {
  for (int i = 0; i < runs; ++i) {
    PtyOptions options;
    options.argv = {gProgram};
    options.workDir = dir.root.Path();
    Clock::time_point started = Clock::now();
    PtySession s(options);
    if (!s.Started()) break;
    Answer title = AwaitQuiet(s, started, 0, 5000);
    if (title.answered) titles.push_back(title.ms);
    s.Signal(SIGTERM);
    s.WaitExit();
  }
  for (int i = 0; i < runs; ++i) {
    LessRun run = StartLess(lessFile);
    if (!run.session->Started()) break;
    if (run.first.answered) lessFirst.push_back(run.first.ms);
    QuitLess(*run.session);
  }
}

// Start-up to the menu of every session of the program, the title pause taken off.
std::vector<double> gMenuTimes;

void NoteMenu(const ProgramRun& run) {
  if (run.menuMs) gMenuTimes.push_back(*run.menuMs);
}

// A 500-line coloured daily log: the program on LOGNOW.TXT, less on the same text with ANSI
// colours, and less on the very bytes of LOGNOW.TXT.
void ScrollLog(const GameDir& small, const std::vector<std::string>& log) {
  const std::string ansiFile = small.root.Path() + "/lognow.ans";
  const std::string rawFile = small.Game() + "/LOGNOW.TXT";

  std::fprintf(stderr, "500-line log at %dx%d: the program...\n", gCols, gRows);
  ScrollFigures prog;
  {
    ProgramRun run = StartProgram(small);
    NoteMenu(run);
    if (run.menuMs) {
      std::size_t from = run.session->BytesReceived();
      Answer first = OpenFromMenu(*run.session, 'E', "Lines:");
      DumpFirst(*run.session, "inkpeek", from, run.session->BytesReceived());
      prog = Scroll(*run.session, "inkpeek", kArrowKeys);
      prog.first = first;
      QuitProgram(*run.session, 1);
    }
  }
  std::fprintf(stderr, "500-line log: less -R...\n");
  struct LessCase {
    std::string file;
    const Keys* keys;
    const char* name;
    ScrollFigures figures;
  };
  std::vector<LessCase> lessCases = {
      {ansiFile, &kLessLetters, "less -R, ANSI copy, j/k/space", {}},
      {ansiFile, &kArrowKeys, "less -R, ANSI copy, Down/Up/PgDn", {}},
      {rawFile, &kLessLetters, "less -R, LOGNOW.TXT, j/k/space", {}},
  };
  for (LessCase& c : lessCases) {
    LessRun run = StartLess(c.file);
    if (!run.session->Started()) continue;
    DumpFirst(*run.session, c.name, 0, run.session->BytesReceived());
    c.figures = Scroll(*run.session, c.name, *c.keys);
    c.figures.first = run.first;
    QuitLess(*run.session);
  }

  std::printf("500-line coloured log at %dx%d (%zu bytes as LOGNOW.TXT, %zu bytes as ANSI text)\n",
              gCols, gRows, GameText(log).size(), AnsiText(log).size());
  Table table{{"figure", "inkpeek"}, {}};
  for (const LessCase& c : lessCases) table.head.push_back(c.name);
  auto row = [&](const std::string& label,
                 const std::function<std::string(const ScrollFigures&)>& f) {
    std::vector<std::string> r = {label, f(prog)};
    for (const LessCase& c : lessCases) r.push_back(f(c.figures));
    table.Add(r);
  };
  row("bytes, first screen", [](const ScrollFigures& f) { return Bytes(f.first); });
  row("bytes per line down (" + std::to_string(kLineSteps) + "x)",
      [](const ScrollFigures& f) { return PerKey(f.lineDown); });
  row("bytes per line up (" + std::to_string(kLineSteps) + "x)",
      [](const ScrollFigures& f) { return PerKey(f.lineUp); });
  row("bytes per page down (" + std::to_string(kPageSteps) + "x)",
      [](const ScrollFigures& f) { return PerKey(f.pageDown); });
  row("time, first screen", [](const ScrollFigures& f) { return Ms(f.first); });
  row("time per line down", [](const ScrollFigures& f) { return PerKeyMs(f.lineDown); });
  row("time per line up", [](const ScrollFigures& f) { return PerKeyMs(f.lineUp); });
  row("time per page down", [](const ScrollFigures& f) { return PerKeyMs(f.pageDown); });
  row("peak memory: VmHWM (own: RssAnon)", [](const ScrollFigures& f) { return Kb(f.peakKb); });
  table.Print();
}

// Types the search text, then measures Enter: the time until `found` is on the screen (a
// search may go quiet for longer than a screen counts as settled), and the bytes until the
// screen settles.
Answer SearchFor(PtySession& s, char prompt, const std::string& text, const std::string& found,
                 int limitMs = 20000) {
  Press(s, [prompt](PtySession& p) { p.SendKeys(std::string(1, prompt)); });
  Press(s, [&text](PtySession& p) { p.SendKeys(text); });
  AwaitQuiet(s, Clock::now(), s.BytesReceived(), 0);
  const std::size_t before = s.BytesReceived();
  const Clock::time_point sent = Clock::now();
  s.SendKey(VTERM_KEY_ENTER);
  if (!s.WaitUntil([&] { return s.FindRow(found) != 0; }, limitMs)) return Answer{};
  const double shownMs = MsBetween(sent, Clock::now());
  const Answer settled = AwaitQuiet(s, sent, before);
  return Answer{settled.bytes, shownMs, true};
}

// A daily log for the big-file figures: the game's text as LOGNOW.TXT in a game directory, the
// same text with ANSI colours for less, and a word that only its last line holds, with the
// text that shows beside it when a search has found it.
struct BigInput {
  std::string title;
  GameDir dir;
  std::string ansi;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::string name;
  std::string shown;
  std::string first;  // what the first line shows
};

// One log: opening it, moving in it, its end and a search from its first line for a name on
// its last, and what holding it costs, for the program and for less on the ANSI copy.
void BigLogFigures(const BigInput& in, int searchLimitMs) {
  std::fprintf(stderr, "%s...\n", in.title.c_str());
  Answer open;
  Series down;
  Series page;
  Memory peak;
  Answer end;
  Answer search;
  {
    ProgramRun run = StartProgram(in.dir);
    NoteMenu(run);
    if (run.menuMs) {
      PtySession& s = *run.session;
      open = OpenFromMenu(s, 'E', "Lines:");
      down = PressSeveral(s, kLineSteps, Down);
      page = PressSeveral(s, kPageSteps, PageDown);
      end = Press(s, [](PtySession& p) { p.SendKey(VTERM_KEY_END); });
      Press(s, [](PtySession& p) { p.SendKey(VTERM_KEY_HOME); });
      s.WaitUntil([&] { return s.FindRow(in.first) != 0; }, searchLimitMs);
      search = SearchFor(s, '/', in.name, in.shown, searchLimitMs);
      peak = PeakMemoryKb();
      QuitProgram(s, 1);
    }
  }
  LessRun less = StartLess(in.ansi);
  Series lessDown;
  Series lessPage;
  Answer lessEnd;
  Answer lessSearch;
  Memory lessPeak;
  if (less.session->Started()) {
    PtySession& s = *less.session;
    lessDown = PressSeveral(s, kLineSteps, kLessLetters.down);
    lessPage = PressSeveral(s, kPageSteps, kLessLetters.pageDown);
    lessEnd = Press(s, [](PtySession& p) { p.SendKeys("G"); });
    s.WaitUntil([&] { return s.FindRow(in.shown) != 0; }, searchLimitMs);
    Press(s, [](PtySession& p) { p.SendKeys("g"); });
    // Back at the first line before the search, however long less takes to get there.
    s.WaitUntil([&] { return s.FindRow(in.first) != 0; }, searchLimitMs);
    lessSearch = SearchFor(s, '/', in.name, in.shown, searchLimitMs);
    lessPeak = PeakMemoryKb();
    QuitLess(s);
  }

  std::printf("%s (%llu lines, %llu bytes)\n", in.title.c_str(),
              static_cast<unsigned long long>(in.lines), static_cast<unsigned long long>(in.bytes));
  Table table{{"figure", "inkpeek", "less -R, ANSI copy, j/space"}, {}};
  table.Add({"open: key E in the menu / start, to first screen", Ms(open), Ms(less.first)});
  table.Add({"time per line down", PerKeyMs(down), PerKeyMs(lessDown)});
  table.Add({"time per page down", PerKeyMs(page), PerKeyMs(lessPage)});
  table.Add({"bytes per line down", PerKey(down), PerKey(lessDown)});
  table.Add({"End / G: to the last page, time", Ms(end), Ms(lessEnd)});
  table.Add({"search from the first line for the name on the last (" + in.name + "), time",
             Ms(search), Ms(lessSearch)});
  table.Add({"peak memory after End and the search: VmHWM (own: RssAnon)", Kb(peak), Kb(lessPeak)});
  table.Print();
  std::fflush(stdout);
}

// A name that the made logs hold on their last line only, in capitals as the game writes it,
// and the rest of that line, which shows when the search has found it.
const std::string kLastLineName = "Quillane";
const std::string kLastLineRest = "lair at last";
const std::string kLastLine =
    "  `2" + kLastLineName + " `0found the `4Red Dragon's`0 lair at last.";

// The first line as it shows, blanks around it dropped: the mark of being back at the start.
std::string FirstShown(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  std::string text = render::StripColourCodes(lines.front());
  const std::size_t from = text.find_first_not_of(' ');
  if (from == std::string::npos) return "";
  text = text.substr(from);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The demo game's own daily log, searched for a word of its last line that no other line holds.
void DemoLog(BigInput& in) {
  in.title = "The demo game's daily log";
  std::ifstream file(INKPEEK_SOURCE_DIR "/demo/GAME/LOGNOW.TXT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  WriteFile(in.dir.Game() + "/LOGNOW.TXT", text);
  const std::vector<std::string> lines = host::SplitTextLines(text, 255);
  in.ansi = WriteFile(in.dir.root.Path() + "/lognow.ans", AnsiText(lines));
  in.lines = lines.size();
  in.bytes = text.size();
  const std::string last = lines.empty() ? "" : render::StripColourCodes(lines.back());
  std::string earlier;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) earlier += render::StripColourCodes(lines[i]);
  std::istringstream words(last);
  for (std::string word; words >> word;) {
    if (word.size() >= 4 && earlier.find(word) == std::string::npos) {
      in.name = word;
      break;
    }
  }
  in.shown = last.substr(last.find_first_not_of(' '));
  in.first = FirstShown(lines);
}

// A made log of about `bytes` bytes, written a few megabytes at a time so that a gigabyte is
// never held, its last line the one with kLastLineName.
void MadeLog(BigInput& in, std::uint64_t bytes, const std::string& title) {
  in.title = title;
  const std::vector<std::string> block = MakeLogLinesOfSize(5 * 1024 * 1024);
  const std::string game = GameText(block);
  const std::string ansi = AnsiText(block);
  std::ofstream gameOut(in.dir.Game() + "/LOGNOW.TXT", std::ios::binary);
  in.ansi = in.dir.root.Path() + "/lognow.ans";
  std::ofstream ansiOut(in.ansi, std::ios::binary);
  while (in.bytes + game.size() <= bytes || in.bytes == 0) {
    gameOut << game;
    ansiOut << ansi;
    in.bytes += game.size();
    in.lines += block.size();
  }
  gameOut << GameText({kLastLine});
  ansiOut << AnsiText({kLastLine});
  in.bytes += GameText({kLastLine}).size();
  in.lines += 1;
  in.name = kLastLineName;
  in.shown = kLastLineRest;
  in.first = FirstShown(block);
  // On disk before anything is timed: a gigabyte still being written back slows every read.
  gameOut.close();
  ansiOut.close();
  sync();
}

// The demo's log, a 5 MB log and, unless left out, a 1 GB one (made in the scratch directory
// and removed afterwards).
void BigLogs(bool gigabyte) {
  {
    BigInput demo;
    DemoLog(demo);
    BigLogFigures(demo, 20000);
  }
  {
    BigInput five;
    MadeLog(five, 5 * 1024 * 1024, "5 MB daily log");
    BigLogFigures(five, 20000);
  }
  if (gigabyte) {
    std::fprintf(stderr, "writing the 1 GB log...\n");
    BigInput giga;
    MadeLog(giga, std::uint64_t{1} << 30, "1 GB daily log");
    // less searches a gigabyte at a few megabytes a second.
    BigLogFigures(giga, 15 * 60 * 1000);
  }
}

struct PickerFigures {
  Answer open;
  Series down;
  Series page;
  Memory peak;
};

// Opens a list from the menu with `letter`, moves in it, and leaves it with `leave`.
PickerFigures MeasureList(const GameDir& dir, char letter, const std::string& marker,
                          const std::function<void(PtySession&)>& leave) {
  PickerFigures f;
  ProgramRun run = StartProgram(dir);
  NoteMenu(run);
  if (!run.menuMs) return f;
  f.open = OpenFromMenu(*run.session, letter, marker);
  f.down = PressSeveral(*run.session, kLineSteps, Down);
  f.page = PressSeveral(*run.session, kPageSteps, PageDown);
  f.peak = PeakMemoryKb();
  Press(*run.session, leave);
  QuitProgram(*run.session, 0);
  return f;
}

// The any-file picker on a game directory of 2000 files, the roster on 255 players.
void Pickers() {
  std::fprintf(stderr, "2000-file directory...\n");
  GameDir crowded;
  WriteManyFiles(crowded.Game(), 2000);
  PickerFigures files = MeasureList(crowded, 'I', "Press F1 for Help",
                                    [](PtySession& p) { p.SendKey(VTERM_KEY_ESCAPE); });

  std::fprintf(stderr, "255-player roster...\n");
  GameDir players;
  WriteFile(players.Game() + "/PLAYER.DAT", MakeFullPlayerDat(255));
  // F3 leaves the roster for the menu.
  PickerFigures roster = MeasureList(players, 'B', "Press F3 to exit!", [](PtySession& p) {
    p.SendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
  });

  std::printf("Lists (inkpeek only)\n");
  Table table{{"figure", "file picker, 2000 files (I)", "roster, 255 players (B)"}, {}};
  table.Add({"open from the menu", Ms(files.open), Ms(roster.open)});
  table.Add({"bytes, open", Bytes(files.open), Bytes(roster.open)});
  table.Add({"time per Down", PerKeyMs(files.down), PerKeyMs(roster.down)});
  table.Add({"bytes per Down", PerKey(files.down), PerKey(roster.down)});
  table.Add({"time per PgDn", PerKeyMs(files.page), PerKeyMs(roster.page)});
  table.Add({"bytes per PgDn", PerKey(files.page), PerKey(roster.page)});
  table.Add({"peak memory: VmHWM (own: RssAnon)", Kb(files.peak), Kb(roster.peak)});
  table.Print();
}

int Run(int startRuns) {
  if (LessProgram().empty()) {
    std::fprintf(stderr, "less is not installed\n");
    return 1;
  }
  const std::vector<std::string> log = MakeLogLines(500);
  GameDir small;
  WriteFile(small.Game() + "/LOGNOW.TXT", GameText(log));
  const std::string ansiFile = WriteFile(small.root.Path() + "/lognow.ans", AnsiText(log));

  std::printf(
      "Terminal 80x25 (the 500-line log also 132x50), TERM=xterm-256color, LANG=LC_ALL=C.UTF-8, "
      "read through libvterm; a screen "
      "counts as settled\nafter %d ms without output, and a time is from the key written to the "
      "last byte of the answer.\nSeveral presses: median (min-max). Program: %s\n\n",
      kQuietMs, gProgram.c_str());
  std::fflush(stdout);

  std::vector<double> titles;
  std::vector<double> lessFirsts;
  if (!gScrollOnly && !gBigOnly) {
    std::fprintf(stderr, "start-up, %d runs each...\n", startRuns);
    StartUpRuns(startRuns, small, ansiFile, titles, lessFirsts);
  }
  if (gBigOnly) {
    BigLogs(gGigabyte);
    return 0;
  }
  ScrollLog(small, log);
  // The same in a big window, where the viewer uses all of it as less does.
  gCols = 132;
  gRows = 50;
  ScrollLog(small, log);
  gCols = 80;
  gRows = 25;
  if (gScrollOnly) return 0;
  BigLogs(gGigabyte);
  Pickers();

  std::printf("Start-up (inkpeek's first screen is its title screen; less's the 500-line log)\n");
  Table table{{"figure", "inkpeek", "less -R"}, {}};
  table.Add({"start to first screen drawn (" + std::to_string(startRuns) + " runs)",
             MsSpread(titles), MsSpread(lessFirsts)});
  table.Add({"start to main menu drawn, minus the 2000 ms title pause (" +
                 std::to_string(gMenuTimes.size()) + " runs)",
             MsSpread(gMenuTimes), "-"});
  table.Print();
  return 0;
}

}  // namespace
}  // namespace inkpeek::bench

int main(int argc, char** argv) {
  int startRuns = 10;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--dump") {
      inkpeek::bench::gDump = true;
    } else if (arg == "--scroll-only") {
      inkpeek::bench::gScrollOnly = true;
    } else if (arg == "--big-only") {
      inkpeek::bench::gBigOnly = true;
    } else if (arg == "--no-gigabyte") {
      inkpeek::bench::gGigabyte = false;
    } else if (arg == "--program" && i + 1 < argc) {
      inkpeek::bench::gProgram = argv[++i];
    } else if (arg == "--runs" && i + 1 < argc) {
      startRuns = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(
          stderr,
          "usage: %s [--dump] [--scroll-only] [--big-only] [--no-gigabyte] [--program PATH]"
          " [--runs N]\n"
          "  --dump         also print the bytes of one press of each key\n"
          "  --scroll-only  only the 500-line log (at 80x25 and at 132x50)\n"
          "  --big-only     only the big logs: the demo's, 5 MB and 1 GB\n"
          "  --no-gigabyte  without the 1 GB log (which takes 2 GB of scratch disk)\n"
          "  --program      the inkpeek binary to measure (default: this build's)\n"
          "  --runs         start-up runs of each program (default 10)\n",
          argv[0]);
      return 2;
    }
  }
  return inkpeek::bench::Run(startRuns);
}
