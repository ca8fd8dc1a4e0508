/*
 * Starts real /bin/sh scripts and checks the code that comes back: the exit status in the low
 * byte, 0x100 combined with the signal number for a killed child, or a small DOS error number when
 * nothing could be started. The fixture gives each test a temporary directory for its scripts,
 * some of which write their arguments to a file that is read once the call has returned. Signal
 * handlers, the signal mask and PATH belong to the whole process, so tests that alter them put
 * them back before they end.
 */
#include "host/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using inkpeek::host::RunProgram;

namespace {

// The handler may interrupt the test at any point, and volatile sig_atomic_t is the type a handler
// may portably write to.
volatile sig_atomic_t gSignalsSeen = 0;
void CountSignal(int) {
  gSignalsSeen = gSignalsSeen + 1;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "inkpeek-process-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A /bin/sh script in the temporary directory; returns its path.
  std::string Script(const std::string& name, const std::string& body,
                     fs::perms perms = fs::perms(0755)) const {
    fs::path path = dir_ / name;
    // The stream is closed at the semicolon. That matters because the system may refuse to execute
    // a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, perms);
    return path.string();
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(ProcessTest, ReturnsTheExitCodeInTheLowByte) {
  EXPECT_EQ(RunProgram(Script("ok.sh", "exit 0"), "x"), 0);
  EXPECT_EQ(RunProgram(Script("three.sh", "exit 3"), "x"), 3);
  EXPECT_EQ(RunProgram(Script("big.sh", "exit 255"), "x"), 255);
}

TEST_F(ProcessTest, KilledChildHasOneInTheHighByte) {
  // With SIGTERM as 15 the result is 0x10F, or 271. Should the signal not kill the shell, the
  // script would end normally after the sleep and give 0.
  EXPECT_EQ(RunProgram(Script("term.sh", "kill -TERM $$\nsleep 5"), "x"), 0x100 | SIGTERM);
}

TEST_F(ProcessTest, ArgumentArrivesAsOneUnchangedArgument) {
  const std::string out = (dir_ / "args.out").string();
  // The script writes the number of its arguments and then each one, with a bar after every item,
  // so an argument split in two would show in both places.
  std::string script = Script("args.sh", "printf '%s|' \"$#\" \"$@\" > '" + out + "'");
  // Holds blanks, both kinds of quotes, a variable, backticks, a pipe, wildcards and a backslash:
  // a shell or a path conversion on the way would alter the text.
  const std::string tricky = "/GAME DIR/it's \"MAIL 1\".DAT; echo $HOME `id` | cat & *.* \\x";
  EXPECT_EQ(RunProgram(script, tricky), 0);
  EXPECT_EQ(Read("args.out"), "1|" + tricky + "|");

  // An empty command line gives no argument rather than an empty one.
  EXPECT_EQ(RunProgram(script, ""), 0);
  EXPECT_EQ(Read("args.out"), "0|");
}

TEST_F(ProcessTest, StartFailuresGiveDosCodes) {
  EXPECT_EQ(RunProgram("", "x"), 2);
  EXPECT_EQ(RunProgram((dir_ / "missing-editor").string(), "x"), 2);
  EXPECT_EQ(RunProgram("inkpeek-no-such-editor-anywhere", "x"), 2);
  // 5 stands for a file that exists but may not be run, against 2 for one that is not found.
  EXPECT_EQ(RunProgram(Script("plain.sh", "exit 0", fs::perms(0644)), "x"), 5);
  EXPECT_EQ(RunProgram(dir_.string(), "x"), 5);  // a directory is no program

  // Not a program and not handed to a shell either.
  fs::path junk = dir_ / "junk";
  // Without a "#!" line the system rejects the file as no known format. execvp would then hand it
  // to /bin/sh, which would exit with 0, so the expected 11 rules that out.
  std::ofstream(junk) << "exit 0\n";
  fs::permissions(junk, fs::perms(0755));
  EXPECT_EQ(RunProgram(junk.string(), "x"), 11);
}

TEST_F(ProcessTest, BareNameIsLookedUpOnPath) {
  Script("inkpeek-test-editor", "exit 7");
  Script("inkpeek-test-plain", "exit 0", fs::perms(0644));
  // A file of the same name that cannot run, earlier on PATH, is passed over.
  fs::create_directory(dir_ / "first");
  // Created without execute permission. If it were run after all, its exit code 1 would show up in
  // place of 7.
  std::ofstream(dir_ / "first/inkpeek-test-editor") << "#!/bin/sh\nexit 1\n";
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  std::string path = "/nonexistent-dir:" + (dir_ / "first").string() + ":" + dir_.string();
  setenv("PATH", (path + ":/usr/bin:/bin").c_str(), 1);
  // The results are kept in variables so that PATH is restored before any of them is checked.
  int code = RunProgram("inkpeek-test-editor", "x");
  int missing = RunProgram("inkpeek-no-such-editor-anywhere", "x");
  // Found on PATH but not executable, so the answer is 5 and not the 2 of a name found nowhere.
  int denied = RunProgram("inkpeek-test-plain", "x");
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(missing, 2);
  EXPECT_EQ(denied, 5);
}

TEST_F(ProcessTest, ProgramPathGoesThroughTheDosNameResolver) {
  Script("editor.sh", "exit 9");
  std::string upper = dir_.string() + "\\EDITOR.SH";
  EXPECT_EQ(RunProgram(upper, "x"), 9);
}

TEST_F(ProcessTest, ChildStartsWithDefaultSignals) {
  struct sigaction ign {
  }, oldInt{};
  // Ignored signals and the blocked mask are carried over into a new program, unlike handlers, so
  // both have to be reset for the child explicitly.
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &oldInt);
  sigset_t term, oldMask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &oldMask);

  // Were SIGINT still ignored or SIGTERM still blocked, the child would go on to exit 0.
  int intCode = RunProgram(Script("int.sh", "kill -INT $$\nexit 0"), "x");
  int termCode = RunProgram(Script("term.sh", "kill -TERM $$\nexit 0"), "x");

  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGINT, &oldInt, nullptr);
  EXPECT_EQ(intCode, 0x100 | SIGINT);
  EXPECT_EQ(termCode, 0x100 | SIGTERM);
}

TEST_F(ProcessTest, ParentIgnoresInterruptsWhileWaitingAndRestoresHandlers) {
  struct sigaction count {
  }, oldInt{}, oldQuit{}, oldTstp{};
  count.sa_handler = CountSignal;
  sigemptyset(&count.sa_mask);
  sigaction(SIGINT, &count, &oldInt);
  sigaction(SIGQUIT, &count, &oldQuit);
  sigaction(SIGTSTP, &count, &oldTstp);
  gSignalsSeen = 0;

  // Ctrl-C and Ctrl-\ at the terminal reach the whole foreground group, us included.
  int code = RunProgram(Script("hit.sh", "kill -INT $PPID\nkill -QUIT $PPID\nexit 4"), "x");
  // Zero also rules out signals merely held back during the wait: those would reach CountSignal as
  // soon as they were let through.
  int seen = gSignalsSeen;

  struct sigaction nowInt {
  }, nowQuit{}, nowTstp{};
  // Each call puts the old action back and also fetches the one RunProgram left in force, which
  // should be CountSignal again. SIGTSTP is never sent; only its handler is compared.
  sigaction(SIGINT, &oldInt, &nowInt);
  sigaction(SIGQUIT, &oldQuit, &nowQuit);
  sigaction(SIGTSTP, &oldTstp, &nowTstp);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(nowInt.sa_handler, &CountSignal);
  EXPECT_EQ(nowQuit.sa_handler, &CountSignal);
  EXPECT_EQ(nowTstp.sa_handler, &CountSignal);
}

}  // namespace

TEST_F(ProcessTest, EditorSettingsSplitOnBlanksUnlessTheWholeNamesAProgram) {
  using inkpeek::host::EditorCommandWords;
  fs::create_directory(dir_ / "My Editor");
  const std::string program = Script("My Editor/ed it", "exit 0");
  // Exists under a name with a blank but is not executable, so the setting is split into words
  // instead of being taken whole.
  const std::string notProgram = Script("My Editor/notes here", "exit 0", fs::perms(0644));
  using Words = std::vector<std::string>;
  struct Case {
    std::string setting;
    Words words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t ", {}},
      {"vi", {"vi"}},
      {"  vi   -R\t+3 ", {"vi", "-R", "+3"}},
      {"emacsclient -t -a ''", {"emacsclient", "-t", "-a", "''"}},  // no quoting
      {program, {program}},
      // The whole is no program: words, even if they then name nothing.
      {program + " -R", {dir_.string() + "/My", "Editor/ed", "it", "-R"}},
      {notProgram, {dir_.string() + "/My", "Editor/notes", "here"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("setting \"" + c.setting + "\"");
    EXPECT_EQ(EditorCommandWords(c.setting), c.words);
  }
}

TEST_F(ProcessTest, CommandWordsReachTheProgramAsItsArguments) {
  const std::string script =
      Script("args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" +
                            (dir_ / "args.txt").string() + "'\nexit 6");
  EXPECT_EQ(inkpeek::host::RunCommand({script, "-R", "two words", "", "$HOME;*"}), 6);
  // An empty word stays an argument of its own, the empty pair of brackets, whereas an empty
  // command line given to RunProgram adds none.
  EXPECT_EQ(Read("args.txt"), "[-R][two words][][$HOME;*]");
  // With no words, or an empty first one, there is no program to start, which counts as not found.
  EXPECT_EQ(inkpeek::host::RunCommand({}), 2);
  EXPECT_EQ(inkpeek::host::RunCommand({"", "x"}), 2);
}

// A sysop who has named no editor gets the system's choice, else the editor every POSIX system
// has; with none of them on PATH, none.
TEST_F(ProcessTest, HostDefaultEditorIsTheFirstOfTheSystemsEditorsOnPath) {
  struct Case {
    std::vector<std::string> onPath;
    std::string chosen;
  };
  // Each row adds a name that is preferred to those before it, so the choice cannot simply be the
  // first name created.
  const Case cases[] = {
      {{}, ""},
      {{"vi"}, "vi"},
      {{"vi", "editor"}, "editor"},
      {{"vi", "editor", "sensible-editor"}, "sensible-editor"},
  };
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath != nullptr ? oldPath : "";
  for (const Case& c : cases) {
    const fs::path bin = dir_ / ("bin" + std::to_string(c.onPath.size()));
    fs::create_directory(bin);
    for (const std::string& name : c.onPath) Script(bin.filename().string() + "/" + name, "exit 0");
    // PATH holds this directory alone, so editors installed on the machine cannot affect the
    // choice.
    setenv("PATH", bin.c_str(), 1);
    EXPECT_EQ(inkpeek::host::HostDefaultEditor(), c.chosen) << c.onPath.size() << " on PATH";
  }
  setenv("PATH", saved.c_str(), 1);
}
