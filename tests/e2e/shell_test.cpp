// The real program as the shell and a scheduled job start it: its options, show and post, with
// standard output and standard error as pipes (or a terminal where that is the point), and the
// full-screen program started on another game or from another directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_support.h"
#include "e2e/pty_support.h"
#include "screen/version.h"
#include "support/game_fixture.h"

namespace inkpeek::testing {
namespace {

namespace fs = std::filesystem;

// Runs the real binary as a child process and checks its exit code, standard output, standard
// error and the board files it leaves behind. A test fills a Launch, RunInkpeek forks, executes
// and drains both pipes into a Result, and helpers then judge the error lines. The fixture builds
// a fresh scratch BBS for each test, so a post in one test cannot affect another. Cases that need
// a terminal go through StartProgram instead, which gives the program a pseudo-terminal.
struct Result {
  // Stays -1 only when the pipes could not be made, a value that no exit status or signal can
  // give.
  int code = -1;  // 128 + signal when killed
  std::string out;
  std::string err;
};

struct Launch {
  std::vector<std::string> args;
  std::string workDir;
  std::vector<std::string> env;  // NAME=value added
  bool asNobody = false;         // when root, run as the unprivileged user 65534
  std::string stdoutFile;        // instead of the pipe
  std::string stdinText;         // what standard input holds (else /dev/null)
  std::string binary = INKPEEK_BINARY;
};

// Limits one wait without output, not the whole run: each poll that returns data starts the time
// again.
constexpr int kRunTimeoutMs = 20000;

// The environment every run starts from: none of the sysop's editor or colour choices.
void CleanEnvironment(const std::vector<std::string>& extra) {
  for (const char* name : {"VISUAL", "EDITOR", "NO_COLOR"}) unsetenv(name);
  setenv("TERM", "xterm-256color", 1);
  for (const std::string& entry : extra) {
    const std::size_t eq = entry.find('=');
    setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
}

Result RunInkpeek(const Launch& launch) {
  Result result;
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) {
    ADD_FAILURE() << "pipe";
    return result;
  }
  // Small enough for the pipe to take it all before the program starts.
  if (write(inPipe[1], launch.stdinText.data(), launch.stdinText.size()) !=
      static_cast<ssize_t>(launch.stdinText.size())) {
    ADD_FAILURE() << "standard input";
  }
  close(inPipe[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!launch.workDir.empty() && chdir(launch.workDir.c_str()) != 0) _exit(120);
    int out = outPipe[1];
    if (!launch.stdoutFile.empty()) out = open(launch.stdoutFile.c_str(), O_WRONLY);
    dup2(out, STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    dup2(inPipe[0], STDIN_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    CleanEnvironment(launch.env);
    if (launch.asNobody && geteuid() == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(121);
    }
    std::vector<char*> argv;
    std::string binary = launch.binary;
    argv.push_back(binary.data());
    std::vector<std::string> args = launch.args;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  close(inPipe[0]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const int ready = poll(fds, 2, kRunTimeoutMs);
    if (ready == 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the program did not end";
      break;
    }
    if (ready < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A final line end adds no empty line: "a\n" and "a" both give one line, "a\n\nb" gives three, and
// empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return lines;
}

// Standard error is one line (or `count`), the first beginning "inkpeek: ", with no control
// byte but the line ends.
void ExpectErrorLines(const Result& r, const std::string& part, std::size_t count = 1) {
  const std::vector<std::string> lines = Lines(r.err);
  // Fatal, so that with a count of at least 1 the checks below cannot index into an empty list.
  ASSERT_EQ(lines.size(), count) << r.err;
  EXPECT_EQ(lines[0].rfind("inkpeek: ", 0), 0u) << r.err;
  EXPECT_NE(lines[0].find(part), std::string::npos) << r.err;
  for (const char c : r.err) {
    // Where char is signed, a byte such as 0xE2 would be negative and fail the comparison with
    // 0x20. As unsigned, bytes from 0x80 up pass, so UTF-8 text is allowed.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << "byte " << int(byte);
  }
}

// Three posts, oldest first, each a name line followed by its text. A successful post drops the
// first pair and adds its own at the end.
const std::vector<std::string> kTavern = {"  `2Barak",  "  `0First",  "  `2Halder",
                                          "  `0Second", "  `2Violet", "  `0Third"};

// A scratch BBS: INKPEEK.CFG naming the game by a relative path, and the game's boards.
class ShellTest : public ::testing::Test {
 protected:
  TempDir dir;

  void SetUp() override {
    ConfigLines c;
    c.firstName = "Ann";
    c.lastName = "Sysop";
    // Game 3 has a valid number but no directory, which separates "not configured" (exit 1) from a
    // number out of range such as 4 (exit 2).
    c.gamePaths = {"lord", "second", ""};
    c.gameAliases = {"Main realm", "Second realm", ""};
    dir.WriteFile("INKPEEK.CFG", MakeConfigText(c));
    dir.WriteTextFile("lord/DARKBAR.TXT", kTavern);
    dir.WriteTextFile("lord/BAR.TXT", kTavern);
    dir.WriteTextFile("lord/GARDEN.TXT", {"  `2Aladdin             `%- \"`0Roses`%\""});
    // The second line holds three CP437 block bytes and characters that HTML must escape, so one
    // file serves the plain, CP437 and HTML output.
    dir.WriteTextFile("lord/LOGNOW.TXT", {"`2Seth `@slew `%the dragon", "\xb0\xb1\xdb <b>&"});
    dir.WriteTextFile("second/DARKBAR.TXT", {"  `2Barak", "  `0in the second realm"});
  }

  // For a run as the unprivileged user: the scratch directory made enterable by everyone and a
  // copy of the program in it, since the checkout (and so the build) may be in a directory only
  // its owner can enter. Empty, with the reason in `why`, when that user cannot reach the
  // scratch directory itself.
  std::string ProgramForOthers(std::string& why) {
    if (const std::string closed = ClosedToOthers(dir.path()); !closed.empty()) {
      why = closed + " cannot be entered by other users (see TMPDIR)";
      return "";
    }
    fs::permissions(dir.path(), fs::perms(0755));
    const std::string copy = dir.PathOf("bin/inkpeek");
    fs::create_directories(dir.PathOf("bin"));
    fs::permissions(dir.PathOf("bin"), fs::perms(0755));
    fs::copy_file(INKPEEK_BINARY, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    return copy;
  }

  Result Run(std::vector<std::string> args, std::vector<std::string> env = {}) {
    Launch launch;
    launch.args = std::move(args);
    launch.workDir = dir.path();
    launch.env = std::move(env);
    return RunInkpeek(launch);
  }
};

TEST_F(ShellTest, VersionAndHelpOnStandardOutput) {
  const Result version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("inkpeek (") + kProgramTitle + ") " + kProgramVersion + "\n");
  EXPECT_EQ(version.err, "");

  const Result help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  for (const char* word : {"--directory", "--game", "--help", "--version", "show FILE", "--color",
                           "--cp437", "--html", "post BOARD", "--as", "--garden"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }

  // Every write to /dev/full fails with "no space", so even help, which otherwise exits 0, must
  // notice that its output was lost.
  Launch full;
  full.args = {"--help"};
  full.stdoutFile = "/dev/full";
  const Result failed = RunInkpeek(full);
  EXPECT_EQ(failed.code, 1);
  ExpectErrorLines(failed, "standard output: write error");
}

TEST_F(ShellTest, BadCommandLinesExitTwoWithAUsageLine) {
  const auto before = dir.ReadFile("lord/DARKBAR.TXT");
  // The escape, bell and 0x9B bytes check that a bad argument is not echoed raw where the error
  // quotes it. A missing message is a usage error here, while an empty one is a failed post with
  // exit 1.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"-x"},
      {"-g", "0"},
      {"-g", "4"},
      {"--game=\x1b[31m\x07"},
      {"-C"},
      {"show"},
      {"show", "--html", "--cp437", "lord/LOGNOW.TXT"},
      {"post", "tavern"},
      {"post", "pub\x9b", "Hi"},
      {"post", "tavern", "two", "words"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    const Result r = Run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    // The empty part matches any text, so this checks the prefix, the two lines and the lack of
    // control bytes, not the wording.
    ExpectErrorLines(r, "", 2);
    EXPECT_EQ(Lines(r.err)[1].rfind("Usage: inkpeek ", 0), 0u);
  }
  EXPECT_EQ(dir.ReadFile("lord/DARKBAR.TXT"), before);
}

TEST_F(ShellTest, GameThatIsNotConfiguredIsRefusedBeforeTheTerminal) {
  const Result r = Run({"-g", "3"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  ExpectErrorLines(r, "--game 3: INKPEEK.CFG has no directory for game 3");
  // The lord directory exists but holds no INKPEEK.CFG; the next case names a directory that does
  // not exist at all.
  ExpectErrorLines(Run({"-C", "lord", "--game=1"}), "no INKPEEK.CFG in the working directory");
  ExpectErrorLines(Run({"-C", "no such dir"}), "-C no such dir: No such file or directory");
}

TEST_F(ShellTest, ShowWritesPlainTextIntoAPipeAndColoursOnATerminal) {
  // The lower-case name must find LOGNOW.TXT even on a file system that tells case apart.
  const Result piped = Run({"show", "lord/lognow.txt"});
  EXPECT_EQ(piped.code, 0);
  EXPECT_EQ(piped.out, "Seth slew the dragon\n\xe2\x96\x91\xe2\x96\x92\xe2\x96\x88 <b>&\n");
  EXPECT_EQ(piped.err, "");

  // Runs in a directory without INKPEEK.CFG, so show must work without the configuration. The
  // option overrides the plain text a pipe would get.
  const Result forced = Run({"-C", "lord", "show", "--color=always", "LOGNOW.TXT"});
  EXPECT_NE(forced.out.find("\x1b[0;32;40mSeth \x1b[0;91;40mslew \x1b[0;97;40mthe dragon\x1b[0m\n"),
            std::string::npos)
      << forced.out;

  const Result page = Run({"show", "--html", "lord/LOGNOW.TXT"});
  EXPECT_NE(page.out.find("<span class=\"c2\">Seth </span>"), std::string::npos);
  EXPECT_NE(page.out.find("\xe2\x96\x88 &lt;b&gt;&amp;"), std::string::npos);

  // The block bytes stay as they are, lines end in CR LF, and bright white is written as bold 37
  // where the UTF-8 output uses 97.
  const Result bbs = Run({"show", "--cp437", "--color=always", "lord/LOGNOW.TXT"});
  // The white of the line before carries over, as in the viewer.
  EXPECT_NE(bbs.out.find("\r\n\x1b[0;1;37;40m\xb0\xb1\xdb <b>&\x1b[0m\r\n"), std::string::npos)
      << bbs.out;

  // On a terminal: colours unless NO_COLOR says otherwise.
  for (const bool noColour : {false, true}) {
    PtyOptions options;
    options.argv = {INKPEEK_BINARY, "show", "lord/LOGNOW.TXT"};
    if (noColour) options.env = {"NO_COLOR=1"};
    auto s = StartProgram(dir.path(), options);
    const std::optional<int> code = s->WaitExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_NE(s->FindRow("Seth slew the dragon"), 0) << s->ScreenText();
    // Compares two truths, so the colour sequence must be present without NO_COLOR and absent with
    // it.
    EXPECT_EQ(s->RawOutput().find("\x1b[0;91;40mslew") != std::string::npos, !noColour)
        << s->RawOutput();
    if (!noColour) {
      // Column 6 is the s of "slew", after the five columns of "Seth ".
      EXPECT_EQ(s->ColoursAt(6, s->FindRow("Seth slew")).fg, 12);
    }
  }
}

TEST_F(ShellTest, ShowRefusesWhatIsNoTextFileAndNeverHangs) {
  // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so a hang
  // would show as the run timeout.
  ASSERT_EQ(mkfifo(dir.PathOf("lord/FIFO.TXT").c_str(), 0600), 0);
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"lord/FIFO.TXT", "lord/FIFO.TXT: not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
      {"/dev/tty", "/dev/tty: not a regular file"},
      {"lord", "lord: is a directory"},
      {"lord/NONE.TXT", "lord/NONE.TXT: no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A good file comes first: the empty output proves that all names are checked before anything
    // is written.
    const Result r = Run({"show", "lord/LOGNOW.TXT", c.file});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    ExpectErrorLines(r, "show: " + c.reason);
  }
}

TEST_F(ShellTest, PostToTheThreeBoards) {
  const Result tavern = Run({"post", "tavern", "--as", "Violet", "Hello from cron"});
  EXPECT_EQ(tavern.code, 0) << tavern.err;
  EXPECT_EQ(tavern.out + tavern.err, "");
  EXPECT_EQ(dir.ReadFile("lord/DARKBAR.TXT"),
            CrLfText({kTavern[2], kTavern[3], kTavern[4], kTavern[5], "  `2Violet",
                      "  `0Hello from cron"}));

  // Without --as the post is signed with the sysop's name from INKPEEK.CFG, and that name line has
  // no colour code.
  EXPECT_EQ(Run({"post", "inn", "The inn is open"}).code, 0);
  EXPECT_EQ(dir.ReadFile("lord/BAR.TXT"), CrLfText({kTavern[2], kTavern[3], kTavern[4], kTavern[5],
                                                    "  Ann Sysop", "  `0The inn is open"}));

  EXPECT_EQ(Run({"-C", dir.path(), "post", "--garden", "garden", "--as", "Seth Able", "Hi"}).code,
            0);
  // The garden keeps a post on a single line, with the name padded so that the dash stays in its
  // column. The one old line is replaced.
  EXPECT_EQ(dir.ReadFile("lord/GARDEN.TXT"), CrLfText({"  `2Seth Able           `%- \"`0Hi`%\""}));

  // The bare -- ends the options, so a message that itself begins with dashes is taken as text.
  EXPECT_EQ(Run({"-g", "2", "post", "tavern", "--", "-- second"}).code, 0);
  EXPECT_EQ(dir.ReadFile("second/DARKBAR.TXT"), CrLfText({"  Ann Sysop", "  `0-- second"}));
}

// `-` as the message: one line from standard input, by the rules of a message given as an
// argument; blanks alone are no message either way.
TEST_F(ShellTest, PostReadsItsMessageFromStandardInput) {
  const struct {
    std::string input;
    std::string args;    // the message argument
    std::string posted;  // empty: refused with `reason`
    std::string reason;
  } cases[] = {
      {"From a pipe\n", "-", "From a pipe", ""},
      {"From cron\r\n", "-", "From cron", ""},
      {"No line end", "-", "No line end", ""},
      {"-", "--", "-", ""},
      {"", "-", "", "lord/DARKBAR.TXT: the message is empty"},
      {"   \n", "-", "", "lord/DARKBAR.TXT: the message is empty"},
      {"", "   ", "", "lord/DARKBAR.TXT: the message is empty"},
      {"two\nlines\n", "-", "", "post: standard input: the message takes one line"},
      {std::string(76, 'x') + "\n", "-", "", "the tavern takes at most 75"},
      {"bell\x07\n", "-", "", "the message has a control character (U+0007)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " / " + c.args);
    dir.WriteTextFile("lord/DARKBAR.TXT", kTavern);
    Launch launch;
    launch.workDir = dir.path();
    launch.stdinText = c.input;
    // "--" then "-": the message read is the one piped in, "-" itself.
    launch.args = {"post", "tavern", "--as", "Violet", c.args};
    if (c.args == "--") launch.args.push_back("-");
    const Result r = RunInkpeek(launch);
    if (c.posted.empty()) {
      EXPECT_EQ(r.code, 1);
      ExpectErrorLines(r, c.reason);
      EXPECT_EQ(dir.ReadFile("lord/DARKBAR.TXT"), CrLfText(kTavern));
    } else {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(dir.ReadFile("lord/DARKBAR.TXT"),
                CrLfText({kTavern[2], kTavern[3], kTavern[4], kTavern[5], "  `2Violet",
                          "  `0" + c.posted}));
    }
  }
}

// The game's texts by the words post takes (and "lognow", "dirt") or their bare file names are
// the current game's, -g as post takes it; a path is a path, and without INKPEEK.CFG a bare name
// is the working directory's file as before.
TEST_F(ShellTest, ShowFindsTheGamesTextsByName) {
  dir.WriteTextFile("second/LOGNOW.TXT", {"`2Second realm's day"});
  dir.WriteTextFile("lord/DIRT.TXT", {"`4Dirt of the first"});
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"show", "tavern"}, "  Barak\n  First\n  Halder\n  Second\n  Violet\n  Third\n"},
      {{"show", "LOGNOW"}, "Seth slew the dragon\n\xe2\x96\x91\xe2\x96\x92\xe2\x96\x88 <b>&\n"},
      {{"show", "lognow.txt", "-g", "2"}, "Second realm's day\n"},
      {{"-g2", "show", "darkbar.txt"}, "  Barak\n  in the second realm\n"},
      {{"show", "dirt"}, "Dirt of the first\n"},
      {{"show", "garden"}, "  Aladdin             - \"Roses\"\n"},
      {{"-C", "second", "show", "lognow.txt"}, "Second realm's day\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  const Result missing = Run({"show", "inn", "-g", "2"});
  EXPECT_EQ(missing.code, 1);
  ExpectErrorLines(missing, "show: second/BAR.TXT: no such file");
}

TEST_F(ShellTest, FailedPostsNameTheFileAndTheReasonAndChangeNothing) {
  const std::string board = dir.ReadFile("lord/DARKBAR.TXT");
  // The lengths sit one past the limit: 76 against 75 for the tavern, 31 against 30 for a name.
  // The escape sequence must be refused, not stripped and posted.
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"post", "tavern", ""}, "post: lord/DARKBAR.TXT: the message is empty"},
      {{"post", "tavern", std::string(76, 'x')}, "the tavern takes at most 75"},
      {{"post", "garden", std::string(51, 'x')}, "lord/GARDEN.TXT: the message is 51"},
      {{"post", "tavern", "\x1b]52;c;aGk=\x07"}, "the message has a control character"},
      {{"post", "tavern", "--as", std::string(31, 'n'), "Hi"}, "a name takes at most 30"},
      {{"post", "-g", "3", "tavern", "Hi"}, "INKPEEK.CFG has no directory for game 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 1);
    ExpectErrorLines(r, c.reason);
  }
  // The game directory is gone.
  fs::rename(dir.PathOf("second"), dir.PathOf("moved"));
  ExpectErrorLines(Run({"-g", "2", "post", "tavern", "Hi"}),
                   "post: game 2's directory second: no such directory");
  // A board the game has not made.
  fs::remove(dir.PathOf("lord/BAR.TXT"));
  ExpectErrorLines(Run({"post", "inn", "Hi"}), "post: lord/BAR.TXT: no such board");
  // A refused post must not leave a new board behind.
  EXPECT_FALSE(dir.Exists("lord/BAR.TXT"));
  EXPECT_EQ(dir.ReadFile("lord/DARKBAR.TXT"), board);
}

// A board without any write permission bit is refused by everyone, root too, and one that
// the user may not write by an ordinary user (run as one where the tests run as root).
TEST_F(ShellTest, ReadOnlyBoardIsNotRewritten) {
  fs::permissions(dir.PathOf("lord"), fs::perms(0777));
  const struct {
    const char* who;
    fs::perms mode;
    bool asOther;
  } cases[] = {
      {"as we are", fs::perms(0444), false},
      {"as another user", fs::perms(0444), true},
      {"as another user", fs::perms(0644), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " " + std::to_string(static_cast<int>(c.mode)));
    Launch launch;
    launch.args = {"post", "tavern", "--as", "Violet", "Hi"};
    launch.workDir = dir.path();
    if (c.asOther) {
      if (geteuid() != 0) continue;  // we are another user than the board's already
      std::string why;
      launch.binary = ProgramForOthers(why);
      if (launch.binary.empty()) GTEST_SKIP() << why;
      launch.asNobody = true;
    }
    const std::string path = dir.PathOf("lord/DARKBAR.TXT");
    fs::permissions(path, c.mode);
    const Result r = RunInkpeek(launch);
    EXPECT_EQ(r.code, 1);
    ExpectErrorLines(r, "post: lord/DARKBAR.TXT: permission denied");
    EXPECT_EQ(dir.ReadFile("lord/DARKBAR.TXT"), CrLfText(kTavern));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.PathOf("lord")), {}), 4);
  }
}

TEST_F(ShellTest, GameWritingTheBoardMeanwhile) {
  const std::string path = dir.PathOf("lord/DARKBAR.TXT");
  const std::string preload = std::string("LD_PRELOAD=") + INKPEEK_GAME_WRITES_SHIM;
  // The child's setenv replaces the whole variable, so options already set are copied in front of
  // the added one.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The stand-in for the game is loaded before a sanitizer's run-time; let that pass.
  const std::string asanOptions =
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0";

  // The game appends its post after the board was read: both posts are kept.
  const Result during = Run({"post", "tavern", "--as", "Violet", "Mine"},
                            {preload, asanOptions, "INKPEEK_TEST_APPEND_DURING=" + path});
  EXPECT_EQ(during.code, 0) << during.err;
  // Eight lines rather than six: the oldest pair is dropped, the new post takes its place at the
  // end, and the pair the game appended follows it.
  EXPECT_EQ(dir.ReadFile("lord/DARKBAR.TXT"),
            CrLfText({kTavern[2], kTavern[3], kTavern[4], kTavern[5], "  `2Violet", "  `0Mine",
                      "  `2Seth Able", "  `0The game was here"}));

  // A game that keeps rewriting the board from the copy it read before the post: whatever the
  // post does, the board read back does not hold it, and the exit code says so.
  dir.WriteTextFile("lord/DARKBAR.TXT", kTavern);
  // The copy lies outside lord and holds the board as it was before the post, so writing it back
  // removes the new text.
  const std::string stale = dir.WriteTextFile("stale.txt", kTavern);
  const Result after = Run({"post", "tavern", "--as", "Violet", "Lost"},
                           {preload, asanOptions, "INKPEEK_TEST_REWRITE_AFTER=" + path,
                            "INKPEEK_TEST_REWRITE_WITH=" + stale});
  EXPECT_EQ(after.code, 1);
  // Only the path is checked here, not the reason given after it.
  ExpectErrorLines(after, "post: lord/DARKBAR.TXT: ");
  EXPECT_EQ(dir.ReadFile("lord/DARKBAR.TXT").find("Lost"), std::string::npos);
}

TEST_F(ShellTest, ScreenStartsOnTheGameAndInTheDirectoryGiven) {
  // From another directory, -C finds INKPEEK.CFG and the game's relative path.
  TempDir elsewhere;
  PtyOptions options;
  options.argv = {INKPEEK_BINARY, "-C", dir.path(), "--game", "2"};
  auto s = StartProgram(elsewhere.path(), options);
  // Keys are sent only once the menu is up. The same order holds at the end: Escape leaves the
  // tavern, the menu quits, and then the terminal's restored state can be checked.
  WaitForMenu(*s);
  EXPECT_NE(s->FindRow("Now Viewing Second realm"), 0) << s->ScreenText();
  s->SendKeys("d");  // the tavern of game 2
  // This text stands only in second/DARKBAR.TXT, so it proves that the board came from game 2 and
  // not from the default game.
  ASSERT_TRUE(s->WaitForText("in the second realm")) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  QuitFromMenu(*s);
  ExpectRestored(*s);
}

}  // namespace
}  // namespace inkpeek::testing
