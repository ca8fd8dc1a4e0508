// The Windows program end to end: inkpeek.exe under Wine in a pseudo-terminal, whose console
// turns the screen buffer into terminal output that libvterm reads back as cells. The same
// flows as on POSIX: the menu in colour, a board viewed, scrolled and posted to, the file
// picker, the settings, the editor, Quit with the sysop's screen back, hostile text, a window
// too small, and no console at all.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_support.h"
#include "e2e/pty_support.h"

namespace inkpeek::testing {
namespace {

// Wine starts slowly the first time a test program runs after the others: generous waits.
constexpr int kWineStartMs = 60000;

// A path on drive Z: with Windows' own separator, as a command prompt takes it.
std::string Dos(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Wine's console writes light grey on black as the terminal's default colours: read back as
// the DOS colours they stand for.
int DosFg(const CellColours& c) {
  return c.fg < 0 ? 7 : c.fg;
}
int DosBg(const CellColours& c) {
  return c.bg < 0 ? 0 : c.bg;
}

class WineTest : public ::testing::Test {
 protected:
  // The demo game with our own INKPEEK.CFG: the two games where the demo has them and the
  // test editor built for Windows.
  void SetUp() override {
    WriteBytes(demo_.Path() + "/INKPEEK.CFG",
               CrLf({"Ada", "Brightwater", "The Lantern Post BBS", "GAME", "GAME2", "",
                     Dos(INKPEEK_WINE_EDITOR), "Demo Realm", "Frostmere", ""}));
  }

  std::unique_ptr<PtySession> Start(std::vector<std::string> argv = {}, int cols = 80,
                                    int rows = 25) {
    PtyOptions options;
    options.argv = {INKPEEK_WINE64};
    if (argv.empty()) argv = {INKPEEK_WINE_EXE};
    options.argv.insert(options.argv.end(), argv.begin(), argv.end());
    options.workDir = demo_.Path();
    options.cols = cols;
    options.rows = rows;
    options.env = {std::string("WINEPREFIX=") + INKPEEK_WINEPREFIX, "WINEDEBUG=-all",
                   "WINEDLLOVERRIDES=mscoree,mshtml="};
    auto session = std::make_unique<PtySession>(options);
    EXPECT_TRUE(session->Started()) << session->Error();
    return session;
  }

  std::string GameFile(const std::string& name) const { return demo_.Path() + "/GAME/" + name; }

  // Wine's console gives the default colours for light grey on black, so the bar and the
  // menu are read here by their DOS colours rather than by the shared helpers.
  static bool MenuShown(const PtySession& s) {
    return s.FindRow(kMenuTitle) != 0 && s.FindRow(kQuitItem) != 0 &&
           s.CharAt(s.Cols(), s.Rows()) == kShade;
  }

  static void WaitForMenu(PtySession& s, int timeoutMs = kPtyTimeoutMs) {
    ASSERT_TRUE(s.WaitUntil([&] { return MenuShown(s); }, timeoutMs)) << s.ScreenText();
  }

  static bool BarOn(const PtySession& s, const std::string& text) {
    for (int y = 1; y <= s.Rows(); ++y) {
      // Column 20 of the menu, which stands in the middle of a wider window.
      const CellColours c = s.ColoursAt(20 + (s.Cols() - 80) / 2, y);
      if (DosBg(c) == 4 && DosFg(c) == 15) return s.RowText(y).find(text) != std::string::npos;
    }
    return false;
  }

  static void Quit(PtySession& s) {
    s.SendKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(s.WaitUntil([&] { return BarOn(s, kQuitItem); })) << s.ScreenText();
    s.SendKey(VTERM_KEY_ENTER);
    const std::optional<int> code = s.WaitExit(30000);
    ASSERT_TRUE(code.has_value()) << "still running:\n" << s.ScreenText();
    EXPECT_EQ(*code, 0);
  }

  ScratchDir demo_{std::string(INKPEEK_SOURCE_DIR) + "/demo"};
};

TEST_F(WineTest, MenuInColourAndQuitGivesTheSysopsScreenBack) {
  // Something of the sysop's own on the console first, as a command prompt leaves it.
  auto s = Start({"cmd", "/c", std::string("echo SYSOP WAS HERE&& ") + Dos(INKPEEK_WINE_EXE_DOS)});
  ASSERT_TRUE(s->WaitUntil([&] { return MenuShown(*s); }, kWineStartMs)) << s->ScreenText();
  // The shaded background in black on blue, the bar in bright white on red, the frame's
  // title in its colours.
  EXPECT_EQ(s->CharAt(1, 1), kShade);
  EXPECT_EQ(DosFg(s->ColoursAt(1, 1)), 0);
  EXPECT_EQ(DosBg(s->ColoursAt(1, 1)), 1);
  EXPECT_TRUE(BarOn(*s, "View mail by raw mail##.dat")) << s->ScreenText();
  EXPECT_FALSE(s->CursorVisible());
  EXPECT_EQ(s->FindRow("SYSOP WAS HERE"), 0) << "our own buffer is shown";

  Quit(*s);
  EXPECT_NE(s->FindRow("SYSOP WAS HERE"), 0) << s->ScreenText();
  EXPECT_EQ(s->FindRow("Inkpeek"), 0) << s->ScreenText();
  EXPECT_TRUE(s->CursorVisible());
}

TEST_F(WineTest, BoardScrollsAndAPostIsWrittenWithCrLf) {
  // A tavern board long enough to scroll.
  std::string board;
  for (int i = 1; i <= 40; ++i) board += "`2Tavern line " + std::to_string(i) + "\r\n";
  board += "`3The last line\r\n";
  WriteBytes(GameFile("DARKBAR.TXT"), board);

  auto s = Start();
  WaitForMenu(*s, kWineStartMs);
  s->SendKeys("D");
  ASSERT_TRUE(s->WaitForText("Tavern line 1 ")) << s->ScreenText();
  ASSERT_TRUE(s->WaitForText("Lines: 41")) << s->ScreenText();
  const int row = s->FindRow("Tavern line 1 ");
  EXPECT_EQ(DosFg(s->ColoursAt(1, row)), 2) << "`2 is green";
  s->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(s->WaitForText("The last line")) << s->ScreenText();
  EXPECT_EQ(s->FindRow("Tavern line 1 "), 0) << s->ScreenText();
  EXPECT_EQ(DosFg(s->ColoursAt(1, s->FindRow("The last line"))), 3);

  s->SendKeys("a");  // Add
  ASSERT_TRUE(s->WaitForText("Select the person the mail is from!")) << s->ScreenText();
  s->SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s->WaitForText("Enter whatever you have to say below:")) << s->ScreenText();
  const std::string message = "Posted from Windows";
  s->SendKeys(message);
  s->Pump(300);
  s->SendKey(VTERM_KEY_ENTER);
  // The board is rewritten and the viewer starts over on it, the post among its lines.
  std::string after;
  ASSERT_TRUE(s->WaitUntil([&] {
    after = ReadBytes(GameFile("DARKBAR.TXT"));
    return after.find(message) != std::string::npos &&
           s->RowText(24).rfind("File: GAME\\DARKBAR.TXT", 0) == 0;
  })) << s->ScreenText()
      << after;
  s->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(s->WaitForText(message)) << s->ScreenText();

  EXPECT_NE(after.find(message), std::string::npos) << after;
  EXPECT_NE(after.find("`3The last line\r\n"), std::string::npos) << after;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] == '\n') {
      ASSERT_TRUE(i > 0 && after[i - 1] == '\r') << "a bare LF at byte " << i;
    }
  }
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after.substr(after.size() - 2), "\r\n");
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s);
  Quit(*s);
}

TEST_F(WineTest, FilePickerAndSettingsAreSaved) {
  auto s = Start();
  WaitForMenu(*s, kWineStartMs);
  s->SendKeys("I");
  ASSERT_TRUE(s->WaitForText("DIRT.TXT")) << s->ScreenText();
  ASSERT_NE(s->FindRow("PLAYER.DAT"), 0) << s->ScreenText();
  s->SendKeys("D");
  ASSERT_TRUE(s->WaitForText("Enter filename (or Esc)")) << s->ScreenText();
  s->SendKeys("IRT.TXT");
  s->Pump(300);
  s->SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s->WaitUntil([&] { return s->RowText(24).rfind("File: GAME\\DIRT.TXT", 0) == 0; }))
      << s->ScreenText();
  // The list comes back after the viewer, and Esc leaves it.
  s->SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->RowText(24).rfind("File:", 0) != 0 && s->FindRow("PLAYER.DAT") != 0;
  })) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s);

  s->SendKeys("J");
  ASSERT_TRUE(s->WaitForText("Select item to update or press ESC to quit!")) << s->ScreenText();
  s->SendKeys("B");
  ASSERT_TRUE(s->WaitForText("Enter your bbs name:")) << s->ScreenText();
  s->SendKeys("\x19");  // Ctrl-Y clears the field
  s->SendKeys("Wine Tavern BBS");
  s->Pump(300);
  s->SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s->WaitForText("Select item to update or press ESC to quit!")) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s);
  const std::string config = ReadBytes(demo_.Path() + "/INKPEEK.CFG");
  EXPECT_NE(config.find("\r\nWine Tavern BBS\r\n"), std::string::npos) << config;
  Quit(*s);
}

TEST_F(WineTest, TheEditorRunsAndTheChangedFileIsShown) {
  auto s = Start();
  WaitForMenu(*s, kWineStartMs);
  s->SendKeys("G");  // The Inn
  ASSERT_TRUE(s->WaitUntil([&] { return s->RowText(24).rfind("File: GAME\\BAR.TXT", 0) == 0; }))
      << s->ScreenText();
  s->SendKeys("e");
  ASSERT_TRUE(s->WaitForText("A line the editor added.", 30000)) << s->ScreenText();
  EXPECT_EQ(DosFg(s->ColoursAt(1, s->FindRow("A line the editor added."))), 2);
  // One argument: the board's path as the host resolved it.
  EXPECT_EQ(ReadBytes(demo_.Path() + "/EDITOR-ARGS.TXT"), "GAME\\BAR.TXT\r\n");
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s);
  Quit(*s);
}

TEST_F(WineTest, HostileBoardReachesTheConsoleOnlyAsGlyphs) {
  WriteBytes(GameFile("DIRT.TXT"),
             CrLf({"set title \x1b]0;PWNED\x07 done", "clipboard \x1b]52;c;cHduZWQ=\x07 done",
                   "query \x1b[6n and clear \x1b[2J done",
                   "c1 \x9b"
                   "31m and \x90q done"}));
  auto s = Start();
  WaitForMenu(*s, kWineStartMs);
  s->SendKeys("H");
  ASSERT_TRUE(s->WaitForText("set title")) << s->ScreenText();
  const int row = s->FindRow("set title");
  // ESC is code page 437's left arrow, BEL its dot.
  EXPECT_NE(s->RowText(row).find("\u2190]0;PWNED done"), std::string::npos) << s->RowText(row);
  EXPECT_NE(s->FindRow("query \u2190[6n and clear \u2190[2J done"), 0) << s->ScreenText();
  const std::string& raw = s->RawOutput();
  for (const char* sequence : {"\x1b]0;PWNED", "\x1b]52;", "\x1b[6n", "\x9b", "\x90q"}) {
    EXPECT_EQ(raw.find(sequence), std::string::npos) << "sent to the terminal: " << sequence;
  }
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s);
  Quit(*s);
}

// Wine's console on a terminal keeps the size the terminal had at the start (it reports no
// resize), so only the notice can be seen here; the way back is the same code as on a resize
// event, which the Windows console sends.
TEST_F(WineTest, AWindowTooSmallShowsTheNotice) {
  auto s = Start({}, 70, 20);
  ASSERT_TRUE(s->WaitForText("Inkpeek needs 80x24", kWineStartMs)) << s->ScreenText();
  EXPECT_NE(s->ScreenText().find("this terminal is 70x20"), std::string::npos) << s->ScreenText();
  // Keys typed at the notice act on nothing the sysop cannot see: Quit's letter waits.
  s->SendKeys("L");
  s->SendKey(VTERM_KEY_ENTER);
  EXPECT_FALSE(s->WaitExit(2000).has_value());
  EXPECT_EQ(s->FindRow("  Quit"), 0) << s->ScreenText();
}

// The console's size at the start is the one the program uses: the menu in the middle of the
// window, the viewer on all of it with its page as tall as the rows it shows.
TEST_F(WineTest, TheConsolesOwnSizeIsUsed) {
  std::vector<std::string> log;
  for (int n = 1; n <= 300; ++n) log.push_back("Line " + std::to_string(n));
  // Line 5 far wider than any window: cut at the edge and scrolled sideways.
  for (int c = 0; c < 300; ++c) log[4] += static_cast<char>(c % 10 == 0 ? '#' : '0' + c % 10);
  const std::string wide = log[4];
  WriteBytes(GameFile("LOGNOW.TXT"), CrLf(log));
  for (const auto& [cols, rows] : {std::pair{80, 24}, std::pair{132, 50}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    auto s = Start({}, cols, rows);
    WaitForMenu(*s, kWineStartMs);
    if (HasFatalFailure()) return;
    EXPECT_EQ(s->CharAt(1, 1), kShade);
    EXPECT_TRUE(BarOn(*s, "View mail by raw mail##.dat")) << s->ScreenText();
    s->SendKeys("E");
    const int page = rows - 3;
    const auto pageFrom = [&](int top) {
      return s->RowText(2).rfind("Line " + std::to_string(top) + " ", 0) == 0 &&
             s->RowText(rows - 2).rfind("Line " + std::to_string(top + page - 1) + " ", 0) == 0 &&
             s->RowText(rows - 1).find("Lines: 300") != std::string::npos &&
             s->RowText(rows).find("ESC >") != std::string::npos;
    };
    ASSERT_TRUE(s->WaitUntil([&] { return pageFrom(1); })) << s->ScreenText();
    const auto wideRow = [&](std::size_t left) {
      const std::size_t width = static_cast<std::size_t>(cols);
      const std::string row = left == 0 ? wide.substr(0, width - 1) + ">"
                                        : "<" + wide.substr(left + 1, width - 2) + ">";
      // The next line keeps its own row: scrolled past its end it shows the left mark alone.
      const std::string next = left == 0 ? "Line 6 " : "< ";
      return s->WaitUntil(
          [&] { return s->RowText(6) == row && s->RowText(7).rfind(next, 0) == 0; });
    };
    ASSERT_TRUE(wideRow(0)) << s->ScreenText();
    s->SendKey(VTERM_KEY_RIGHT);
    ASSERT_TRUE(wideRow(static_cast<std::size_t>(cols / 2))) << s->ScreenText();
    s->SendKey(VTERM_KEY_LEFT);
    ASSERT_TRUE(wideRow(0)) << s->ScreenText();
    s->SendKey(VTERM_KEY_PAGEDOWN);
    ASSERT_TRUE(s->WaitUntil([&] { return pageFrom(1 + page); })) << s->ScreenText();
    s->SendKey(VTERM_KEY_ESCAPE);
    WaitForMenu(*s);
    Quit(*s);
  }
}

TEST_F(WineTest, NoConsoleGivesOneLineAndAnExitCode) {
  // Standard output to a file: no console to draw on.
  const std::string out = demo_.Path() + "/out.txt";
  const std::string err = demo_.Path() + "/err.txt";
  const std::string command = "cd '" + demo_.Path() + "' && WINEPREFIX='" + INKPEEK_WINEPREFIX +
                              "' WINEDEBUG=-all '" + INKPEEK_WINE64 + "' '" + INKPEEK_WINE_EXE +
                              "' </dev/null >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  const std::string message = ReadBytes(err);
  // Standard error in text mode, as every Windows program writes it.
  EXPECT_EQ(message, "inkpeek: standard input and output must be a console window\r\n");
  EXPECT_EQ(ReadBytes(out), "");
}

}  // namespace
}  // namespace inkpeek::testing
