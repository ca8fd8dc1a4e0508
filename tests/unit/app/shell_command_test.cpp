/*
 * Runs whole command lines through RunShellCommand in a temporary working directory and checks the
 * exit code, the exact output and the error lines. Start supplies the two output callbacks and the
 * terminal settings, so no real terminal or environment variable is involved. The tests cover the
 * options first, then what show prints and in which form, and posting where it depends on the
 * configuration or on the chosen directory. Exit code 0 means done, 1 that the work failed and 2
 * that the command line was wrong. The -C option changes the working directory of the test process
 * itself, so tests that go on afterwards set it back first.
 */
#include "app/shell_command.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "host/files.h"
#include "screen/version.h"
#include "support/game_fixture.h"
#include "support/unusual_files.h"
#include "support/work_dir.h"
#include "viewer/text_viewer.h"

namespace inkpeek {
namespace {

namespace fs = std::filesystem;
using testing::ConfigLines;
using testing::CrLfText;
using testing::MakeConfigText;
using testing::TempDir;
using testing::WorkingDir;

// What one command line left behind: out is the bytes written, joined together, while err has one
// entry for each line reported.
struct Ran {
  ShellOutcome outcome;
  std::string out;
  std::vector<std::string> err;
};

// The surroundings a command sees, by default a pipe with a capable terminal type. A null pointer
// stands for a variable that is not set, which is not the same as an empty one.
struct Output {
  bool isTerminal = false;
  const char* noColour = nullptr;
  const char* term = "xterm-256color";
};

// Everything under `root`: relative path -> bytes ("<dir>" for a directory).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Relative names keep the test directory's own path out of the keys.
    const std::string rel = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      files[rel] = "<dir>";
    } else if (entry.is_regular_file()) {
      // Binary mode keeps CR LF and Ctrl-Z as they are on systems that treat them specially in
      // text files.
      std::ifstream in(entry.path(), std::ios::binary);
      files[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      // Recorded by name without being opened, since reading something like a FIFO could block.
      files[rel] = "<other>";
    }
  }
  return files;
}

class ShellCommandTest : public ::testing::Test {
 protected:
  // cwd needs dir's path when it is built and is destroyed before it, so these two must stay in
  // this order.
  TempDir dir;
  WorkingDir cwd{dir.path()};

  // With outputFails set, the output callback reports failure and keeps nothing, as a full disk
  // would. The callbacks refer to local variables, so they are good for this one call.
  Ran Start(const std::vector<std::string>& args, Output terminal = {}, bool outputFails = false) {
    Ran run;
    ShellIo io;
    io.out = [&](std::string_view bytes) {
      if (outputFails) return false;
      run.out.append(bytes);
      return true;
    };
    // The line arrives as a view, so it is copied into a string that outlives the call.
    io.err = [&](std::string_view line) { run.err.emplace_back(line); };
    io.outIsTerminal = terminal.isTerminal;
    io.noColour = terminal.noColour;
    io.term = terminal.term;
    run.outcome = RunShellCommand(args, io);
    return run;
  }

  // INKPEEK.CFG in `where` (relative to the test directory) with the sysop Ann Sysop.
  void WriteConfig(const std::array<std::string, 3>& paths, const std::string& where = ".",
                   const std::string& first = "Ann", const std::string& last = "Sysop") {
    // An empty path means that the game has no directory. The aliases are set in any case, so a
    // game can have a name and still not be usable.
    ConfigLines c;
    c.firstName = first;
    c.lastName = last;
    c.gamePaths = paths;
    c.gameAliases = {"One", "Two", "Three"};
    dir.WriteFile(where + "/INKPEEK.CFG", MakeConfigText(c));
  }
};

// One line on standard error beginning "inkpeek: " and holding `part`.
void ExpectOneError(const Ran& run, const std::string& part) {
  // Stops here unless there is exactly one line, so that err[0] below exists. The text printed on
  // failure has to guard against an empty list itself. A failed ASSERT leaves this helper, not the
  // test that called it.
  ASSERT_EQ(run.err.size(), 1u) << (run.err.empty() ? "" : run.err[0]);
  // Searching backwards from position 0 can match just at the start, so this is a prefix test.
  EXPECT_EQ(run.err[0].rfind("inkpeek: ", 0), 0u) << run.err[0];
  EXPECT_NE(run.err[0].find(part), std::string::npos) << run.err[0];
}

TEST(AutoColourTest, OnATerminalUnlessNoColorOrADumbOne) {
  // A null term means TERM is not set, which still allows colour on a terminal. Any one of a pipe,
  // a filled NO_COLOR or a dumb terminal turns it off.
  const struct {
    bool isTerminal;
    const char* noColour;
    const char* term;
    bool colour;
  } cases[] = {
      {true, nullptr, "xterm-256color", true},
      {true, nullptr, nullptr, true},
      {true, "", "linux", true},  // an empty NO_COLOR does not count
      {true, "1", "xterm", false},
      {true, nullptr, "dumb", false},
      {false, nullptr, "xterm", false},
  };
  for (const auto& c : cases) {
    // Null pointers are printed as "unset", because streaming a null char pointer is undefined
    // behaviour.
    EXPECT_EQ(AutoColour(c.isTerminal, c.noColour, c.term), c.colour)
        << c.isTerminal << " " << (c.noColour ? c.noColour : "unset") << " "
        << (c.term ? c.term : "unset");
  }
}

// ---- Options: help, version, bad command lines, -C and -g ----

TEST_F(ShellCommandTest, HelpAndVersionGoToStandardOutput) {
  for (const char* arg : {"--help", "-h"}) {
    const Ran run = Start({arg});
    EXPECT_FALSE(run.outcome.runScreen);
    EXPECT_EQ(run.outcome.exitCode, 0);
    EXPECT_EQ(run.out, HelpText());
    EXPECT_TRUE(run.err.empty());
  }
  const Ran version = Start({"-V"});
  EXPECT_EQ(version.outcome.exitCode, 0);
  EXPECT_EQ(version.out, VersionText());
  EXPECT_EQ(version.out, std::string("inkpeek (L.O.R.D. Inkpeek) ") + kProgramVersion + "\n");

  // Help that cannot be written is a failure, not a silent success.
  const Ran full = Start({"--help"}, {}, true);
  EXPECT_EQ(full.outcome.exitCode, 1);
  ExpectOneError(full, "standard output: write error");
}

TEST_F(ShellCommandTest, BadCommandLineExitsTwoWithTheReasonAndAUsageLine) {
  // With a configuration in place, the refusals below come from the command line and not from a
  // missing file.
  WriteConfig({"GAME", "", ""});
  const auto before = Snapshot(dir.path());
  // Games run from 1 to 3, so 4 and 0 fall just outside. The last three lack something: a
  // directory for -C, a message for post and a file for show.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"-g", "4"}, {"-g", "0"}, {"-C"}, {"post", "tavern"}, {"show"}}) {
    SCOPED_TRACE(args[0]);
    const Ran run = Start(args);
    EXPECT_FALSE(run.outcome.runScreen);
    EXPECT_EQ(run.outcome.exitCode, 2);
    EXPECT_TRUE(run.out.empty());
    // Both lines are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(run.err.size(), 2u);
    EXPECT_EQ(run.err[0].rfind("inkpeek: ", 0), 0u);
    EXPECT_EQ(run.err[1], UsageLine());
  }
  // A refused command line must leave neither a changed working directory nor a changed file.
  EXPECT_EQ(fs::current_path(), fs::path(dir.path()));
  EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(ShellCommandTest, GameOptionChoosesTheStartGameOfTheScreen) {
  // Game 3 has no path, which the -g3 case below needs.
  WriteConfig({"GAME1", "GAME2", ""});
  const Ran plain = Start({});
  EXPECT_TRUE(plain.outcome.runScreen);
  EXPECT_EQ(plain.outcome.startGame, 1);
  const Ran two = Start({"--game", "2"});
  EXPECT_TRUE(two.outcome.runScreen);
  EXPECT_EQ(two.outcome.startGame, 2);
  EXPECT_TRUE(two.err.empty());

  // The number may be attached to the option. It is within range, so the command line is valid and
  // the failure is exit code 1, not 2.
  const Ran three = Start({"-g3"});
  EXPECT_FALSE(three.outcome.runScreen);
  EXPECT_EQ(three.outcome.exitCode, 1);
  ExpectOneError(three, "INKPEEK.CFG has no directory for game 3");
  // The settings screen's default text is no directory either.
  WriteConfig({"FULL PATH TO THE FIRST LORD GAME", "FULL PATH TO THE SECOND LORD GAME", ""});
  ExpectOneError(Start({"-g2"}), "INKPEEK.CFG has no directory for game 2");
  ExpectOneError(Start({"post", "tavern", "Hi"}), "game 1 has no directory in INKPEEK.CFG");

  fs::remove(dir.PathOf("INKPEEK.CFG"));
  // Asking for a game needs the configuration, even for game 1, which is also the default.
  const Ran none = Start({"-g", "1"});
  EXPECT_EQ(none.outcome.exitCode, 1);
  ExpectOneError(none, "no INKPEEK.CFG in the working directory");
  // Without -g the screen runs as it always has, configured or not.
  EXPECT_TRUE(Start({}).outcome.runScreen);
}

TEST_F(ShellCommandTest, DirectoryOptionRunsAsIfStartedThere) {
  dir.MakeDir("bbs dir");
  // The configuration is in the subdirectory alone, so -g 2 can succeed just when -C has taken
  // effect before it is read.
  WriteConfig({"", "LORD", ""}, "bbs dir");
  const Ran run = Start({"-C", "bbs dir", "-g", "2"});
  EXPECT_TRUE(run.outcome.runScreen);
  EXPECT_EQ(run.outcome.startGame, 2);
  EXPECT_EQ(fs::current_path(), fs::path(dir.PathOf("bbs dir")));

  // The run above moved the whole process into "bbs dir"; the relative names below are meant from
  // the test directory.
  fs::current_path(dir.path());
  const Ran missing = Start({"-C", "nowhere\x1b[2J"});
  EXPECT_EQ(missing.outcome.exitCode, 1);
  // The reasons are the system's own words.
  const bool windows = host::kPathSeparator == '\\';
  // The escape byte in the name is shown as the four characters \x1B, so it cannot act on the
  // terminal.
  ExpectOneError(missing, std::string("-C nowhere\\x1B[2J: ") +
                              (windows ? "Invalid name" : "No such file or directory"));
  dir.WriteFile("plain.txt", "x");
  ExpectOneError(
      Start({"--directory=plain.txt"}),
      std::string("-C plain.txt: ") + (windows ? "Directory name invalid" : "Not a directory"));
  // A failed -C leaves the working directory where it was.
  EXPECT_EQ(fs::current_path(), fs::path(dir.path()));
}

TEST_F(ShellCommandTest, DirectoryOptionWithRelativeGamePathsForShowAndPost) {
  // The configuration names its game relative to its own directory.
  dir.MakeDir("bbs");
  // The path "lord" resolves from bbs, not from the directory the command was started in.
  WriteConfig({"lord", "", ""}, "bbs");
  dir.WriteFile("bbs/lord/LOGNOW.TXT", CrLfText({"`2Today"}));
  dir.WriteFile("bbs/lord/BAR.TXT", CrLfText({"  `2Halder", "  `0Old", "  `2Turgon", "  `0Kept"}));

  // The name is typed in lower case while the file is LOGNOW.TXT, so show has to find it in any
  // case.
  const Ran shown = Start({"-C", "bbs", "show", "lord/lognow.txt"});
  EXPECT_EQ(shown.outcome.exitCode, 0);
  EXPECT_EQ(shown.out, "Today\n");

  // Without this, the second -C would look for bbs inside bbs.
  fs::current_path(dir.path());
  const Ran posted = Start({"-C", "bbs", "post", "inn", "Back at noon"});
  EXPECT_EQ(posted.outcome.exitCode, 0) << (posted.err.empty() ? "" : posted.err[0]);
  EXPECT_TRUE(posted.err.empty());
  // The oldest pair, Halder's, makes room for the new one. With no sender given, the post is
  // signed with the sysop's name from the configuration in bbs.
  EXPECT_EQ(dir.ReadFile("bbs/lord/BAR.TXT"),
            CrLfText({"  `2Turgon", "  `0Kept", "  Ann Sysop", "  `0Back at noon"}));
}

// ---- show ----

TEST_F(ShellCommandTest, ShowReadsByTheViewersTextRules) {
  const struct {
    const char* name;
    std::string bytes;
    std::string plain;
  } cases[] = {
      {"empty file", "", ""},
      {"CR LF lines, the last without an end", "one\r\ntwo\r\nthree", "one\ntwo\nthree\n"},
      {"CR alone ends a line too", "a\rb\r\r", "a\nb\n\n"},
      {"a lone LF ends a line too", "a\nb\r\n", "a\nb\n"},
      {"Ctrl-Z ends the text", "kept\r\nalso\x1agone\r\nnever\r\n", "kept\nalso\n"},
      {"a long line is kept whole", std::string(120, 'x') + "\r\nnext",
       std::string(120, 'x') + "\nnext\n"},
      {"a line past the viewer's longest keeps its first",
       std::string(viewer::kViewLineMax + 9, 'x') + "\r\nnext",
       std::string(viewer::kViewLineMax, 'x') + "\nnext\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.WriteFile("T.TXT", c.bytes);
    const Ran run = Start({"show", "T.TXT"});
    EXPECT_EQ(run.outcome.exitCode, 0);
    EXPECT_EQ(run.out, c.plain);
    EXPECT_TRUE(run.err.empty());
  }
}

TEST_F(ShellCommandTest, ShowChoosesItsOutputForm) {
  dir.WriteFile("LOGNOW.TXT", CrLfText({"`@News"}));
  // Bright red is the single code 91 here. With --cp437 the same colour is written as bold plus
  // red, 1;31, and lines end in CR LF instead of LF.
  const std::string ansi = "\x1b[0;91;40mNews\x1b[0m\n";
  // An explicit --color decides against the surroundings both ways: never wins on a terminal, and
  // always wins over a pipe, NO_COLOR and a dumb terminal together. --color without a value means
  // always. --cp437 alone does not turn colour on.
  const struct {
    std::vector<std::string> args;
    Output terminal;
    std::string out;
  } cases[] = {
      {{"show", "LOGNOW.TXT"}, {false}, "News\n"},
      {{"show", "LOGNOW.TXT"}, {true}, ansi},
      {{"show", "LOGNOW.TXT"}, {true, "1"}, "News\n"},
      {{"show", "LOGNOW.TXT"}, {true, nullptr, "dumb"}, "News\n"},
      {{"show", "--color=never", "LOGNOW.TXT"}, {true}, "News\n"},
      {{"show", "--color", "LOGNOW.TXT"}, {false}, ansi},
      {{"show", "--color=always", "LOGNOW.TXT"}, {false, "1", "dumb"}, ansi},
      {{"show", "--cp437", "--color=always", "LOGNOW.TXT"},
       {false},
       "\x1b[0;1;31;40mNews\x1b[0m\r\n"},
      {{"show", "--cp437", "LOGNOW.TXT"}, {false}, "News\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + (c.terminal.isTerminal ? " on a terminal" : " into a pipe"));
    const Ran run = Start(c.args, c.terminal);
    EXPECT_EQ(run.outcome.exitCode, 0);
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(ShellCommandTest, ShowHtmlIsOnePageForAllFiles) {
  dir.WriteFile("LOGNOW.TXT", CrLfText({"`0Seth <wins>", ""}));
  dir.WriteFile("EMPTY.TXT", "");
  // Run as if on a terminal, where plain show would use colour codes; the page must still be free
  // of escapes.
  const Ran run = Start({"show", "--html", "LOGNOW.TXT", "EMPTY.TXT"}, {true});
  EXPECT_EQ(run.outcome.exitCode, 0);
  const std::string& page = run.out;
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<title>LOGNOW.TXT, EMPTY.TXT</title>"), std::string::npos);
  // Each file gets its own pre block. The empty second line of the log stays as a blank line,
  // while the empty file gives a block without any line. The angle brackets in the text are
  // escaped so that they are not taken for a tag.
  EXPECT_NE(
      page.find("<pre>\n<span class=\"c10\">Seth &lt;wins&gt;</span>\n\n</pre>\n<pre>\n</pre>"),
      std::string::npos)
      << page;
  // The closing tags with their two line ends are 16 characters. On a page shorter than that,
  // substr would throw and so fail the test too.
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
}

// A post needs the sysop's name and the game from INKPEEK.CFG: one that cannot be read is said
// as it is, not taken for an empty one.
TEST_F(ShellCommandTest, PostWithAConfigurationThatCannotBeReadSaysWhy) {
  // Returns why such a file cannot be made here, or an empty string once it is in place.
  const std::string why = testing::MakeFileThatFailsToRead(dir.PathOf("INKPEEK.CFG"));
  if (!why.empty()) GTEST_SKIP() << why;
  const Ran run = Start({"post", "tavern", "Hi"});
  EXPECT_EQ(run.outcome.exitCode, 1);
  ExpectOneError(run, "post: INKPEEK.CFG: read error");
}

TEST_F(ShellCommandTest, ShowWritesNothingWhenAFileCannotBeRead) {
  // Named first on the command lines below, so its text would reach the output if files were
  // written one by one as they are read.
  dir.WriteFile("GOOD.TXT", CrLfText({"good"}));
  dir.MakeDir("ADIR");
  struct Case {
    std::string file;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"MISSING.TXT", "MISSING.TXT: no such file"},
      {"ADIR", "ADIR: is a directory"},
      {"a\x1b]0;x\x07", "a\\x1B]0;x\\x07: no such file"},
  };
  // A FIFO with no writer would hang a read; it is not opened at all.
  for (const testing::UnusualFile& unusual : testing::UnusualFiles()) {
    // The list grows with each pass, so its size gives every entry a name of its own, starting
    // with UNUSUAL3.
    const std::string name = "UNUSUAL" + std::to_string(cases.size());
    ASSERT_TRUE(unusual.make(dir.PathOf(name))) << unusual.what;
    cases.push_back({name, name + ": not a regular file"});
  }
  // These paths lie outside the test directory and are used as they are.
  for (const std::string& device : testing::DevicePaths())
    cases.push_back({device, device + ": not a regular file"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    for (const char* form : {"--color=always", "--html"}) {
      const Ran run = Start({"show", form, "GOOD.TXT", c.file});
      EXPECT_EQ(run.outcome.exitCode, 1);
      // The good file before the bad one must leave no trace, neither coloured text nor the
      // beginning of a page.
      EXPECT_EQ(run.out, "");
      ExpectOneError(run, "show: " + c.reason);
    }
  }
  // Each file that cannot be read gets its line.
  const Ran two = Start({"show", "MISSING.TXT", "GOOD.TXT", "ADIR"});
  // The good file between the two does not stop the second from being reported.
  EXPECT_EQ(two.err.size(), 2u);
  // The output cannot be written.
  const Ran full = Start({"show", "GOOD.TXT"}, {}, true);
  EXPECT_EQ(full.outcome.exitCode, 1);
  // The file itself could be read, so the error names standard output instead.
  ExpectOneError(full, "show: standard output: write error");
}

}  // namespace
}  // namespace inkpeek
