// The commands a Windows sysop runs from cmd, end to end: inkpeek.exe under Wine, its output
// to a console (Wine's, on a pseudo-terminal) or to a file or a pipe, its arguments beyond
// ASCII, and the POSIX program beside it on the same files for the bytes both must write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_support.h"
#include "e2e/wine/wine_support.h"

namespace inkpeek::testing {
namespace {

namespace fs = std::filesystem;

// A game text in code page 437 (a shade, an e with an acute) with a colour code, under an
// ASCII name and under one that is not (UTF-8, as the program holds names).
const std::string kText = "`2Hello \xB0 caf\x82\r\n`7second line\r\n";
const std::string kAsciiName = "today.txt";
const std::string kName = "dirt \xC3\xA9.txt";

class WineShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(demo_.Path() + "/" + kAsciiName, kText);
    WriteBytes(demo_.Path() + "/" + kName, kText);
  }

  ScratchDir demo_{std::string(INKPEEK_SOURCE_DIR) + "/demo"};
};

// The console shows the text: colours from the escapes, glyphs from the UTF-16 text, never
// an escape's bytes or UTF-8 read as another code page.
TEST_F(WineShellTest, ShowToTheConsoleInEachForm) {
  const struct {
    std::vector<std::string> options;
    bool coloured;
  } cases[] = {
      {{}, true},  // a console is a terminal: colours by default
      {{"--color=never"}, false},
      {{"--cp437"}, true},
      {{"--cp437", "--color=never"}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"show"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(kAsciiName);
    SCOPED_TRACE(args.size() > 2 ? args[1] : "auto");
    auto s = StartWineConsole(args, demo_.Path());
    ASSERT_TRUE(s->Started()) << s->Error();
    const std::optional<int> code = s->WaitExit(kWineStartMs);
    ASSERT_TRUE(code.has_value()) << s->ScreenText();
    EXPECT_EQ(*code, 0);
    const int row = s->FindRow("Hello \u2591 caf\u00e9");
    ASSERT_NE(row, 0) << s->ScreenText();
    EXPECT_NE(s->FindRow("second line"), 0) << s->ScreenText();
    EXPECT_EQ(s->ScreenText().find("[0"), std::string::npos) << s->ScreenText();
    EXPECT_EQ(s->ColoursAt(1, row).fg == 2, c.coloured) << s->ScreenText();
  }
  // The HTML page is text like any other.
  auto s = StartWineConsole({"show", "--html", kAsciiName}, demo_.Path());
  ASSERT_TRUE(s->WaitExit(kWineStartMs).has_value()) << s->ScreenText();
  EXPECT_NE(s->FindRow("Hello \u2591 caf\u00e9"), 0) << s->ScreenText();
  EXPECT_NE(s->FindRow("</html>"), 0) << s->ScreenText();
}

// To a file or a pipe the bytes are the POSIX program's: UTF-8 with LF, or code page 437 with
// CR LF and never a CR added by the C library.
TEST_F(WineShellTest, ShowToAFileOrAPipeWritesThePosixBytes) {
  const std::vector<std::vector<std::string>> forms = {
      {}, {"--color"}, {"--cp437"}, {"--cp437", "--color"}, {"--html"}};
  for (const auto& form : forms) {
    std::vector<std::string> args = {"show"};
    args.insert(args.end(), form.begin(), form.end());
    args.push_back(kAsciiName);
    SCOPED_TRACE(args.size() > 2 ? args[1] + (args.size() > 3 ? " " + args[2] : "") : "plain");
    const Ran posix = RunPosix(args, demo_.Path());
    ASSERT_EQ(posix.exitCode, 0) << posix.err;
    ASSERT_FALSE(posix.out.empty());
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(pipe ? "to a pipe" : "to a file");
      const Ran wine = RunWine(args, demo_.Path(), pipe);
      EXPECT_EQ(wine.exitCode, 0) << wine.err;
      EXPECT_EQ(wine.out, posix.out);
      EXPECT_EQ(wine.err, "");
    }
  }
}

// Names and messages beyond ASCII reach the program as typed: a sender and a message with
// accents post as on POSIX, and a file named beyond ASCII is found.
TEST_F(WineShellTest, ArgumentsBeyondAsciiReachTheProgramAsTyped) {
  ScratchDir posixDemo{std::string(INKPEEK_SOURCE_DIR) + "/demo"};
  const std::vector<std::string> args = {"post", "tavern", "--as", "Zo\xC3\xAB",
                                         "caf\xC3\xA9 au lait"};
  const Ran posix = RunPosix(args, posixDemo.Path());
  ASSERT_EQ(posix.exitCode, 0) << posix.err;
  const Ran wine = RunWine(args, demo_.Path());
  EXPECT_EQ(wine.exitCode, 0) << wine.err;
  EXPECT_EQ(wine.err, "");
  const std::string board = ReadBytes(demo_.Path() + "/GAME/DARKBAR.TXT");
  EXPECT_NE(board.find("Zo\x89"), std::string::npos) << "the name in code page 437";
  EXPECT_NE(board.find("caf\x82 au lait"), std::string::npos) << board;
  EXPECT_EQ(board, ReadBytes(posixDemo.Path() + "/GAME/DARKBAR.TXT"));

  const std::string expected = RunPosix({"show", kName}, demo_.Path()).out;
  ASSERT_NE(expected, "");
  fs::create_directory(demo_.Path() + "/LORD");
  WriteBytes(demo_.Path() + "/LORD/" + kName, kText);
  for (const std::string& name : {kName, "LORD\\" + kName}) {
    SCOPED_TRACE(name);
    const Ran shown = RunWine({"show", name}, demo_.Path());
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, expected);
  }
}

// A board whose name on disk is lower case keeps that name after a post, as on POSIX.
TEST_F(WineShellTest, ALowerCaseBoardKeepsItsNameAfterAPost) {
  fs::rename(demo_.Path() + "/GAME/BAR.TXT", demo_.Path() + "/GAME/bar.txt");
  const Ran wine = RunWine({"post", "inn", "--as", "Pip", "Lower case it is"}, demo_.Path());
  EXPECT_EQ(wine.exitCode, 0) << wine.err;
  EXPECT_NE(ReadBytes(demo_.Path() + "/GAME/bar.txt").find("Lower case it is"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(demo_.Path() + "/GAME"))
    names.push_back(entry.path().filename().string());
  EXPECT_NE(std::find(names.begin(), names.end(), "bar.txt"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "BAR.TXT"), names.end());
}

// Messages give paths as they were typed: one backslash each.
TEST_F(WineShellTest, MessagesShowPathsAsTyped) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-C", "Z:\\No Such Dir", "show", "x"}, "inkpeek: -C Z:\\No Such Dir: "},
      {{"show", "LORD\\missing \xC3\xA9.txt"},
       "inkpeek: show: LORD\\missing \xC3\xA9.txt: no such file\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Ran ran = RunWine(c.args, demo_.Path());
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.err.rfind(c.message, 0), 0u) << ran.err;
    EXPECT_EQ(ran.out, "");
  }
}

// --help's examples are cmd's: drive letters, backslashes and double quotes.
TEST_F(WineShellTest, HelpShowsExamplesForCmd) {
  const Ran ran = RunWine({"--help"}, demo_.Path());
  EXPECT_EQ(ran.exitCode, 0);
  EXPECT_NE(ran.out.find("  inkpeek show C:\\BBS\\LORD\\LOGNOW.TXT\n"), std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("\"The bar opens at noon!\""), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find("'The bar"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find("/bbs"), std::string::npos) << ran.out;
}

}  // namespace
}  // namespace inkpeek::testing
