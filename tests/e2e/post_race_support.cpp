/*
 * Makes two posts to one small board at nearly the same moment and counts how often what a run
 * said of its post agrees with the file afterwards. Command-line runs are forked early and held at
 * a pipe, so that closing its write end starts them together; a screen session can take the place
 * of one of them. Once both sides have answered, the board is read again and the shared figures
 * are added up. Board, message counter and figures last as long as the object, so later pairs post
 * to what earlier ones left.
 */
#include "e2e/post_race_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "e2e/program_support.h"

namespace inkpeek::testing {
namespace {

// Two lines a post, so the board starts with 16 lines.
constexpr int kPosts = 8;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// CR and LF both end a line and empty lines are dropped, so "a\r\n\r\nb" gives two lines, "a" and
// "b".
std::vector<std::string> BoardLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : ReadAll(path)) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The whole line must match: "Race post 1" is not found in the line of "Race post 12".
bool HoldsMessage(const std::vector<std::string>& lines, const std::string& message) {
  for (const std::string& line : lines)
    if (line == "  `0" + message) return true;
  return false;
}

std::string ReadFd(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// A command-line post held at `gate` (a pipe's read end) until the pipe's write end closes.
struct PostRun {
  pid_t pid = -1;
  int err = -1;
};

// If no pipe can be made, pid stays -1 and Finish gives code -1 with "not started".
PostRun StartPost(const std::string& dir, const std::string& message,
                  const std::vector<std::string>& env, const int gate[2]) {
  PostRun run;
  int errPipe[2];
  if (pipe(errPipe) != 0) return run;
  run.pid = fork();
  if (run.pid == 0) {
    // The child's own copy of the write end would otherwise keep the read below from ever seeing
    // end of file.
    close(gate[1]);
    char c;
    while (read(gate[0], &c, 1) > 0) {
    }
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(errPipe[0]);
    for (const std::string& entry : env) {
      // Split at the first '=' only, as a value may hold more of them, as ASAN_OPTIONS does. Set
      // after the fork, the entries never touch the test's own process.
      const std::size_t eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    execl(INKPEEK_BINARY, INKPEEK_BINARY, "-C", dir.c_str(), "post", "tavern", "--as", "Violet",
          message.c_str(), static_cast<char*>(nullptr));
    // Reached only if the exec failed; 127 then counts as a post not made. _exit leaves the
    // parent's exit handlers and copied output buffers alone.
    _exit(127);
  }
  // With this copy left open, ReadFd would never reach end of file; a later fork would inherit it
  // too.
  close(errPipe[1]);
  run.err = errPipe[0];
  return run;
}

// Waits for the run; its exit code and standard error.
std::pair<int, std::string> Finish(PostRun& run) {
  if (run.pid < 0) return {-1, "not started"};
  // Read to the end before waiting: a run blocked on a full pipe would never exit.
  std::string said = ReadFd(run.err);
  close(run.err);
  while (!said.empty() && said.back() == '\n') said.pop_back();
  int status = 0;
  waitpid(run.pid, &status, 0);
  // A run ended by a signal gives 128 plus its number, so signal 9 gives 137, never the 0 that
  // means posted.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), said};
}

}  // namespace

PostRace::PostRace(bool slowSwaps) {
  const std::string game = dir_.Path() + "/game";
  mkdir(game.c_str(), 0755);
  board_ = game + "/DARKBAR.TXT";
  std::string text;
  for (int i = 1; i <= kPosts; ++i) {
    text += "  `2Player " + std::to_string(i) + "\r\n  `0Old post " + std::to_string(i) + "\r\n";
  }
  std::ofstream(board_, std::ios::binary) << text;
  std::ofstream(dir_.Path() + "/INKPEEK.CFG", std::ios::binary)
      << "Sam\r\nSysop\r\nBBS\r\n"
      << game << "\r\n\r\n\r\n/nonexistent/editor\r\nMain\r\n\r\n\r\n";
  // Counted from the file just written; Judge holds later boards to this number.
  boardLines_ = BoardLines(board_).size();
  if (slowSwaps) {
    // Options already set are kept in front, since the entry replaces the whole variable in the
    // child.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The stand-in is loaded before a sanitizer's run-time; let that pass.
    env_ = {
        std::string("LD_PRELOAD=") + INKPEEK_GAME_WRITES_SHIM,
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0",
        "INKPEEK_TEST_SLOW_SWAP=" + board_};
  }
}

PostRace::~PostRace() {
  StopScreen();
}

std::string PostRace::NextMessage() {
  return "Race post " + std::to_string(++count_);
}

// Each post is paired with whether its run claimed success; `said` runs in the same order. Call it
// only after both runs have ended, or a post still on its way counts as missing.
void PostRace::Judge(const std::vector<std::pair<std::string, bool>>& posts,
                     const std::vector<std::string>& said) {
  const std::vector<std::string> lines = BoardLines(board_);
  ++figures_.pairs;
  for (std::size_t i = 0; i < posts.size(); ++i) {
    ++figures_.tried;
    const bool there = HoldsMessage(lines, posts[i].first);
    figures_.onBoard += there;
    if (there == posts[i].second) {
      ++figures_.truthful;
    } else {
      figures_.untruths.push_back(posts[i].first + (posts[i].second ? ": said posted, " : ": ") +
                                  said[i] + (there ? " (it is on the board)" : " (it is not)"));
    }
  }
  // Exactly the starting count: one line more or fewer does not count.
  figures_.boundKept += lines.size() == boardLines_;
}

void PostRace::CommandLinePair() {
  const std::string first = NextMessage();
  const std::string second = NextMessage();
  int gate[2];
  if (pipe(gate) != 0) return;
  PostRun a = StartPost(dir_.Path(), first, env_, gate);
  PostRun b = StartPost(dir_.Path(), second, env_, gate);
  close(gate[0]);
  close(gate[1]);  // both go
  const auto [codeA, saidA] = Finish(a);
  const auto [codeB, saidB] = Finish(b);
  Judge({{first, codeA == 0}, {second, codeB == 0}}, {saidA, saidB});
}

// On success the screen is left in the tavern's viewer, where ScreenPair begins and ends.
bool PostRace::StartScreen(std::string& problem) {
  PtyOptions options;
  options.argv = {INKPEEK_BINARY};
  options.workDir = dir_.Path();
  options.env = env_;
  screen_ = std::make_unique<PtySession>(options);
  if (!screen_->Started()) {
    problem = screen_->Error();
    return false;
  }
  if (!screen_->WaitUntil([&] { return MenuShown(*screen_); })) {
    problem = "no main menu\n" + screen_->ScreenText();
    return false;
  }
  screen_->SendKeys("D");
  if (!screen_->WaitUntil([&] { return screen_->RowText(24).rfind("File: ", 0) == 0; })) {
    problem = "no viewer on the tavern\n" + screen_->ScreenText();
    return false;
  }
  return true;
}

bool PostRace::ScreenPair(std::string& problem) {
  PtySession& s = *screen_;
  const std::string typed = NextMessage();
  const std::string other = NextMessage();
  s.SendKeys("a");
  if (!s.WaitForText("Select the person the mail is from!")) {
    problem = "no sender menu\n" + s.ScreenText();
    return false;
  }
  s.SendKeys("G");  // Seth Able
  if (!s.WaitForText("Enter whatever you have to say below:")) {
    problem = "no message field\n" + s.ScreenText();
    return false;
  }
  s.SendKeys(typed);
  // With the text already echoed, only Enter is left to send, which keeps the two posts close
  // together.
  if (!s.WaitUntil([&] { return s.RowText(5).rfind(typed, 0) == 0; })) {
    problem = "the message was not echoed\n" + s.ScreenText();
    return false;
  }
  int gate[2];
  if (pipe(gate) != 0) return false;
  PostRun run = StartPost(dir_.Path(), other, env_, gate);
  close(gate[0]);
  close(gate[1]);
  s.SendKey(VTERM_KEY_ENTER);
  const bool back = s.WaitUntil([&] {
    return s.RowText(24).rfind("File: ", 0) == 0 || s.FindRow("Nothing was posted") != 0;
  });
  // Collected before the check of `back`, so the run is reaped even when the screen fails.
  const auto [code, said] = Finish(run);
  if (!back) {
    problem = "the screen did not come back after the post\n" + s.ScreenText();
    return false;
  }
  // No refusal box means that the screen claims its post was made.
  const int refusal = s.FindRow("Nothing was posted");
  const std::string screenSaid = refusal != 0 ? s.RowText(refusal) : "";
  Judge({{typed, refusal == 0}, {other, code == 0}}, {screenSaid, said});
  if (refusal != 0) {
    s.SendKeys(" ");
    if (!s.WaitUntil([&] { return s.RowText(24).rfind("File: ", 0) == 0; })) {
      problem = "no viewer after the message box\n" + s.ScreenText();
      return false;
    }
  }
  return true;
}

// Does nothing without a session, so the destructor may follow an explicit call. The waits'
// results are ignored: the session is dropped even if the program does not answer.
void PostRace::StopScreen() {
  if (!screen_) return;
  screen_->SendKey(VTERM_KEY_ESCAPE);
  screen_->WaitUntil([&] { return MenuShown(*screen_); });
  screen_->SendKey(VTERM_KEY_ESCAPE);
  screen_->WaitUntil([&] { return MenuWithBarOn(*screen_, kQuitItem); });
  screen_->SendKey(VTERM_KEY_ENTER);
  screen_->WaitExit();
  screen_.reset();
}

}  // namespace inkpeek::testing
