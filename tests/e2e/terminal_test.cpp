// The real program in a pseudo-terminal: what the sysop's terminal shows, how keys, resizes and
// signals reach it, and what it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/program_support.h"
#include "e2e/pty_support.h"
#include "e2e/terminfo_support.h"
#include "screen/version.h"

namespace inkpeek::testing {
namespace {

const std::string kFirstItem = "View mail by raw mail##.dat";

class TerminalTest : public ::testing::Test {
 protected:
  std::unique_ptr<PtySession> Start(int cols, int rows, std::vector<std::string> env = {},
                                    bool ignoreHangUp = false) {
    PtyOptions options;
    options.cols = cols;
    options.rows = rows;
    options.env = std::move(env);
    options.ignoreHangUp = ignoreHangUp;
    return StartProgram(demo_.Path(), options);
  }

  static void WaitForMenu(PtySession& s, bool colour = true) {
    ASSERT_TRUE(s.WaitUntil([&] { return MenuShown(s, colour); })) << s.ScreenText();
  }

  // The menu in colour has its bar; without colours there is none to see.
  static bool MenuShown(const PtySession& s, bool colour = true) {
    return testing::MenuShown(s) && (!colour || BarRow(s) != 0);
  }

  ScratchDir demo_{std::string(INKPEEK_SOURCE_DIR) + "/demo"};
};

TEST_F(TerminalTest, MenuInColourAtTopLeftThenQuitRestoresTerminal) {
  auto s = Start(80, 25);
  WaitForMenu(*s);

  // The shaded background: character 177 in black on blue, from the very first cell.
  EXPECT_EQ(s->CharAt(1, 1), kShade);
  CellColours corner = s->ColoursAt(1, 1);
  EXPECT_EQ(corner.fg, 0);
  EXPECT_EQ(corner.bg, 1);
  EXPECT_EQ(s->CharAt(80, 25), kShade);
  EXPECT_FALSE(s->CursorVisible());

  // The bar starts on the first item, bright white on red; the other items grey on blue.
  ASSERT_TRUE(BarOn(*s, kFirstItem)) << s->ScreenText();
  int quitRow = s->FindRow(kQuitItem);
  int quitCol = static_cast<int>(s->RowCodePoints(quitRow).find(U"Quit")) + 1;
  CellColours quit = s->ColoursAt(quitCol, quitRow);
  EXPECT_EQ(quit.fg, 7);
  EXPECT_EQ(quit.bg, 1);

  QuitFromMenu(*s);
  ExpectRestored(*s);
}

TEST_F(TerminalTest, CursorKeysMoveTheBar) {
  auto s = Start(80, 25);
  WaitForMenu(*s);
  ASSERT_TRUE(BarOn(*s, kFirstItem));

  struct Step {
    VTermKey key;
    std::string barOn;
  };
  const std::vector<Step> steps = {
      {VTERM_KEY_DOWN, "View mail by player handle"},
      {VTERM_KEY_END, kQuitItem},
      {VTERM_KEY_HOME, kFirstItem},
      {VTERM_KEY_UP, kQuitItem},  // wraps round
      {VTERM_KEY_DOWN, kFirstItem},
  };
  for (const Step& step : steps) {
    s->SendKey(step.key);
    EXPECT_TRUE(s->WaitUntil([&] { return BarOn(*s, step.barOn); }))
        << "key " << step.key << " should put the bar on \"" << step.barOn << "\"\n"
        << s->ScreenText();
  }
  QuitFromMenu(*s);
}

struct LookCase {
  const char* term;
  int cols;
  int rows;
};

void PrintTo(const LookCase& c, std::ostream* os) {
  *os << "TERM=" << c.term << " " << c.cols << "x" << c.rows;
}

class TerminalLookTest : public TerminalTest, public ::testing::WithParamInterface<LookCase> {};

// Where `text` starts on the screen: column and row, or 0, 0.
std::pair<int, int> Place(const PtySession& s, const std::string& text) {
  const int row = s.FindRow(text);
  if (row == 0) return {0, 0};
  std::u32string wanted(text.begin(), text.end());
  return {static_cast<int>(s.RowCodePoints(row).find(wanted)) + 1, row};
}

// A bigger terminal shows the menu as at 80 x 25 in its middle, on the shaded background that
// fills the window, in 16 colours or, on an 8-colour terminal, with the bright half as bold.
TEST_P(TerminalLookTest, FixedScreenInTheMiddleOnItsBackground) {
  const LookCase& c = GetParam();
  auto s = Start(80, 25, {std::string("TERM=") + c.term});
  WaitForMenu(*s);
  const auto [titleX, titleY] = Place(*s, kMenuTitle);
  ASSERT_NE(titleY, 0) << s->ScreenText();

  s->Resize(c.cols, c.rows);
  const int dx = (c.cols - 80) / 2;
  const int dy = (c.rows - 25) / 2;
  ASSERT_TRUE(s->WaitUntil([&] {
    return Place(*s, kMenuTitle) == std::pair{titleX + dx, titleY + dy};
  })) << s->ScreenText();
  for (auto [x, y] :
       {std::pair{1, 1}, std::pair{c.cols, 1}, std::pair{1, c.rows}, std::pair{c.cols, c.rows}}) {
    EXPECT_EQ(s->CharAt(x, y), kShade) << x << "," << y;
    EXPECT_EQ(s->ColoursAt(x, y).bg, 1) << x << "," << y;
    EXPECT_EQ(s->ColoursAt(x, y).fg, 0) << x << "," << y;
  }
  EXPECT_TRUE(BarOn(*s, kFirstItem)) << s->ScreenText();
  QuitFromMenu(*s);
  ExpectRestored(*s);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalLookTest,
                         ::testing::Values(LookCase{"xterm-256color", 100, 30},
                                           LookCase{"xterm", 90, 28}),
                         [](const auto& test) {
                           std::string name = test.param.term;
                           std::erase(name, '-');
                           return name;
                         });

// The row in reverse video within columns x1..x2 (every cell of the run from x1 on), or 0.
int ReverseRow(const PtySession& s, int x1, int x2) {
  for (int y = 1; y <= 25; ++y) {
    bool all = true;
    for (int x = x1; x <= x2 && all; ++x) all = s.ColoursAt(x, y).reverse;
    if (all) return y;
  }
  return 0;
}

TEST_F(TerminalTest, WithoutColoursEveryTextStillShows) {
  auto s = Start(80, 25, {"TERM=xterm-mono"});
  WaitForMenu(*s, false);
  EXPECT_EQ(s->CharAt(1, 1), kShade);
  EXPECT_FALSE(s->ColoursAt(1, 1).reverse) << "the background is plain";
  EXPECT_NE(s->FindRow(kFirstItem), 0);
  // The bar stands out in reverse video (and bright); the other items are plain.
  int row = s->FindRow(kFirstItem);
  int col = static_cast<int>(s->RowCodePoints(row).find(U"View")) + 1;
  EXPECT_TRUE(s->ColoursAt(col, row).bold);
  EXPECT_TRUE(s->ColoursAt(col, row).reverse);
  int quitRow = s->FindRow(kQuitItem);
  int quitCol = static_cast<int>(s->RowCodePoints(quitRow).find(U"Quit")) + 1;
  EXPECT_FALSE(s->ColoursAt(quitCol, quitRow).bold);
  EXPECT_FALSE(s->ColoursAt(quitCol, quitRow).reverse);
  s->SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->ColoursAt(quitCol, quitRow).reverse && !s->ColoursAt(col, row).reverse;
  })) << s->ScreenText();
  s->SendKey(VTERM_KEY_ENTER);
  EXPECT_EQ(s->WaitExit(), 0);
  ExpectRestored(*s);
}

// On a terminal of fewer than eight colours, the lists' bars are in reverse video too: the
// roster's and the file list's, each on one row of its box.
TEST_F(TerminalTest, WithoutColoursTheListBarsShowInReverseVideo) {
  for (const char* term : {"TERM=xterm-mono", "TERM=vt100"}) {
    SCOPED_TRACE(term);
    auto s = Start(80, 25, {term});
    WaitForMenu(*s, false);
    s->SendKeys("B");  // the roster by handle
    ASSERT_TRUE(s->WaitForText("Press F3 to exit!")) << s->ScreenText();
    const int rosterBar = ReverseRow(*s, 32, 40);
    EXPECT_NE(rosterBar, 0) << s->ScreenText();
    s->SendKey(VTERM_KEY_DOWN);
    ASSERT_TRUE(s->WaitUntil([&] { return ReverseRow(*s, 32, 40) == rosterBar + 1; }))
        << s->ScreenText();
    s->SendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
    WaitForMenu(*s, false);
    s->SendKeys("I");  // every file of the game
    ASSERT_TRUE(s->WaitForText("Warning! Things get hairy with big files!")) << s->ScreenText();
    ASSERT_TRUE(s->WaitUntil([&] { return ReverseRow(*s, 14, 69) == 5; })) << s->ScreenText();
    s->SendKey(VTERM_KEY_DOWN);
    ASSERT_TRUE(s->WaitUntil([&] { return ReverseRow(*s, 14, 69) == 6; })) << s->ScreenText();
    // Only the bar: the rest of the box is plain.
    EXPECT_FALSE(s->ColoursAt(20, 5).reverse);
    s->SendKey(VTERM_KEY_ESCAPE);
    WaitForMenu(*s, false);
    s->SendKey(VTERM_KEY_ESCAPE);
    s->SendKey(VTERM_KEY_ENTER);
    EXPECT_EQ(s->WaitExit(), 0);
  }
}

// Without a UTF-8 locale every cell goes out as printable ASCII: shades and blocks as '#'.
TEST_F(TerminalTest, AsciiStandInsOutsideUtf8Locale) {
  auto s = Start(80, 25, {"LC_ALL=C", "LANG=C"});
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow(kMenuTitle) != 0 && BarRow(*s) != 0 && s->CharAt(80, 25) == U'#';
  })) << s->ScreenText();
  EXPECT_EQ(s->CharAt(1, 1), U'#');
  for (int y = 1; y <= 25; ++y) {
    for (char32_t c : s->RowCodePoints(y)) {
      EXPECT_TRUE(c >= 32 && c < 127)
          << "U+" << std::hex << static_cast<unsigned>(c) << " on row " << std::dec << y;
    }
  }
  const std::string& out = s->RawOutput();
  EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](char c) { return (c & 0x80) != 0; }))
      << "bytes above 127 were sent";
  QuitFromMenu(*s);
}

TEST_F(TerminalTest, TooSmallTerminalShowsNoticeUntilEnlarged) {
  auto s = Start(80, 23);
  ASSERT_TRUE(s->WaitForText("Enlarge the window")) << s->ScreenText();
  std::string notice = s->RowText(s->FindRow("Enlarge"));
  EXPECT_NE(notice.find("80x24"), std::string::npos) << notice;
  EXPECT_NE(notice.find("80x23"), std::string::npos) << notice;
  EXPECT_FALSE(MenuShown(*s));

  s->Resize(80, 25);
  WaitForMenu(*s);
  EXPECT_EQ(s->CharAt(1, 1), kShade);
  EXPECT_EQ(s->FindRow("Enlarge"), 0);

  // Shrunk again while the menu waits for a key, then enlarged past 80x25.
  s->Resize(79, 25);
  ASSERT_TRUE(s->WaitForText("this terminal is 79x25")) << s->ScreenText();
  s->Resize(100, 30);
  WaitForMenu(*s);
  EXPECT_EQ(s->CharAt(80, 25), kShade);
  EXPECT_EQ(s->CharAt(100, 30), kShade);
  EXPECT_TRUE(BarOn(*s, kFirstItem)) << s->ScreenText();
  QuitFromMenu(*s);
  ExpectRestored(*s);
}

TEST_F(TerminalTest, TerminatingSignalRestoresTerminal) {
  for (int signo : {SIGTERM, SIGINT}) {
    auto s = Start(80, 25);
    WaitForMenu(*s);
    ASSERT_TRUE(s->AltScreen());
    s->Signal(signo);
    std::optional<int> code = s->WaitExit();
    ASSERT_TRUE(code.has_value()) << "signal " << signo << " did not end the program";
    EXPECT_EQ(*code, 128 + signo);
    ExpectRestored(*s);
  }
}

TEST_F(TerminalTest, LostTerminalEndsTheProgram) {
  // With SIGHUP ignored (nohup) the lost terminal shows as failing reads: no spinning, an end.
  for (bool ignoreHangUp : {false, true}) {
    auto s = Start(80, 25, {}, ignoreHangUp);
    WaitForMenu(*s);
    s->HangUp();
    std::optional<int> code = s->WaitExit();
    ASSERT_TRUE(code.has_value()) << "still running after the hang-up, ignoreHangUp "
                                  << ignoreHangUp;
    EXPECT_EQ(*code, ignoreHangUp ? 1 : 128 + SIGHUP);
  }
}

// An unknown type, and known ones that cannot put the cursor anywhere: one line, exit 1.
TEST_F(TerminalTest, TerminalTypeThatCannotDrawGivesOneLineAndTouchesNothing) {
  for (const char* term : {"no-such-terminal-type", "dumb"}) {
    SCOPED_TRACE(term);
    auto s = Start(80, 25, {std::string("TERM=") + term});
    std::optional<int> code = s->WaitExit();
    ASSERT_TRUE(code.has_value()) << "still running:\n" << s->ScreenText();
    EXPECT_EQ(*code, 1);
    const std::string& out = s->RawOutput();
    EXPECT_NE(out.find(std::string("\"") + term + "\""), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "escape sequences were sent: " << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

// Ctrl-C, Ctrl-Z, Ctrl-\\ and Ctrl-S are keys in raw mode: none of them ends, stops or freezes
// the program. The menu ignores them, so a letter typed after them still chooses its item.
TEST_F(TerminalTest, ControlKeysThatUsuallySignalAreOrdinaryKeys) {
  auto s = Start(80, 25);
  WaitForMenu(*s);
  s->SendKeys("\x03\x1a\x1c\x13");
  s->SendKeys("E");
  ASSERT_TRUE(s->WaitForText("File: ")) << s->ScreenText();
  EXPECT_FALSE(s->WaitExit(0).has_value());
  s->SendKey(VTERM_KEY_ESCAPE);
  QuitFromMenu(*s);
}

// ---- Every mode set at the start is set back on the way out ----

const std::string kTerm = "xterm-256color";

TEST_F(TerminalTest, EveryModeSetAtStartIsResetOnEveryWayOut) {
  ASSERT_FALSE(TerminfoOf(kTerm, "smm").empty()) << "the test needs a type with a meta mode";
  struct Way {
    const char* name;
    std::function<void(PtySession&)> leave;
    int code;
  };
  const std::vector<Way> ways = {
      {"Quit", [](PtySession& s) { QuitFromMenu(s); }, 0},
      {"SIGTERM", [](PtySession& s) { s.Signal(SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [](PtySession& s) { s.Signal(SIGHUP); }, 128 + SIGHUP},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    auto s = Start(80, 25);
    WaitForMenu(*s);
    way.leave(*s);
    EXPECT_EQ(s->WaitExit(), way.code);
    const std::string& out = s->RawOutput();
    EXPECT_NE(out.find(TerminfoOf(kTerm, "smm")), std::string::npos) << "meta mode never set";
    EXPECT_NE(out.find(TerminfoOf(kTerm, "BE")), std::string::npos) << "bracketed paste never set";
    EXPECT_EQ(ModesLeftSet(out, kTerm), "");
    ExpectRestored(*s);
  }
}

// The editor gets the terminal as the shell had it, and the modes come back after it.
TEST_F(TerminalTest, EditorGetsTheTerminalWithEveryModeReset) {
  const std::string editor = demo_.Path() + "/editor.sh";
  {
    std::ofstream script(editor);
    script << "#!/bin/sh\nprintf 'EDITOR-RAN-ON %s\\n' \"$1\"\n";
  }
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  {
    std::ofstream cfg(demo_.Path() + "/INKPEEK.CFG", std::ios::binary | std::ios::trunc);
    cfg << "Ada\r\nBrightwater\r\nBBS\r\nGAME\r\n\r\n\r\n" << editor << "\r\nDemo\r\n\r\n\r\n";
  }
  auto s = Start(80, 25);
  WaitForMenu(*s);
  s->SendKeys("E");
  ASSERT_TRUE(s->WaitForText("File: ")) << s->ScreenText();
  const std::size_t before = s->RawOutput().size();
  s->SendKeys("E");
  ASSERT_TRUE(s->WaitUntil([&] {
    const std::size_t at = s->RawOutput().find("EDITOR-RAN-ON", before);
    return at != std::string::npos &&
           s->RawOutput().find(TerminfoOf(kTerm, "smcup"), at) != std::string::npos &&
           s->FindRow("File: ") != 0;
  })) << s->ScreenText();
  const std::string& out = s->RawOutput();
  const std::size_t ran = out.find("EDITOR-RAN-ON", before);
  EXPECT_EQ(ModesLeftSet(std::string_view(out).substr(0, ran), kTerm), "");
  EXPECT_NE(out.find(TerminfoOf(kTerm, "smm"), ran), std::string::npos)
      << "meta mode not set again after the editor";
  EXPECT_NE(out.find(TerminfoOf(kTerm, "BE"), ran), std::string::npos)
      << "bracketed paste not set again after the editor";
  s->SendKey(VTERM_KEY_ESCAPE);
  QuitFromMenu(*s);
}

// ---- Pasting is not typing ----

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines pasted into the message field go into it with their line ends as blanks: nothing is
// posted, and no other screen opens, until Enter is typed. The mode is given back at the end.
TEST_F(TerminalTest, APasteOfSeveralLinesPostsNothingUntilEnterIsTyped) {
  ASSERT_FALSE(TerminfoOf(kTerm, "BE").empty()) << "the test needs a type with bracketed paste";
  const std::string board = demo_.Path() + "/GAME/DARKBAR.TXT";
  const std::string before = FileBytes(board);
  auto s = Start(80, 25);
  WaitForMenu(*s);
  ASSERT_NE(s->RawOutput().find(TerminfoOf(kTerm, "BE")), std::string::npos);
  s->SendKeys("D");
  ASSERT_TRUE(s->WaitForText("<A>dd")) << s->ScreenText();
  s->SendKeys("a");
  ASSERT_TRUE(s->WaitForText("Select the person the mail is from!")) << s->ScreenText();
  s->SendKeys("A");
  ASSERT_TRUE(s->WaitForText("Enter whatever you have to say below:")) << s->ScreenText();

  // As a terminal pastes: the text between its marks, line ends as the clipboard has them.
  s->SendKeys("\x1b[200~first line\r\nsecond line\rD\r\n\x1b[201~");
  // A key typed after the paste comes after all of it: once it shows, the paste has been read.
  s->SendKeys("Z");
  ASSERT_TRUE(s->WaitForText("first line second line D Z")) << s->ScreenText();
  EXPECT_NE(s->FindRow("Enter whatever you have to say below:"), 0) << s->ScreenText();
  EXPECT_EQ(FileBytes(board), before) << "posted before Enter";

  s->SendKeys("\r");
  ASSERT_TRUE(s->WaitUntil([&] { return FileBytes(board) != before; })) << s->ScreenText();
  EXPECT_NE(FileBytes(board).find("  `0first line second line D Z\r\n"), std::string::npos)
      << FileBytes(board);
  ASSERT_TRUE(s->WaitForText("<A>dd")) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  QuitFromMenu(*s);
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(ModesLeftSet(s->RawOutput(), kTerm), "");
  ExpectRestored(*s);
}

// ---- The pauses of the title screen ----

// The title screen, not the menu: it shows while the program pauses at the start and the end.
bool TitleShown(const PtySession& s) {
  return s.FindRow(std::string("Version ") + kProgramVersion) != 0 && s.FindRow(kQuitItem) == 0;
}

struct PauseCase {
  const char* name;
  bool closing;  // the pause before the end, else the one at the start
  bool stop;     // stopped and continued (fg), else resized
};

void PrintTo(const PauseCase& c, std::ostream* os) {
  *os << c.name;
}

class PauseRedrawTest : public TerminalTest, public ::testing::WithParamInterface<PauseCase> {};

// Something wipes the screen while the title is shown (the shell, while the program stands
// stopped; a terminal that clears on a resize); the title must be back before the pause ends,
// that is before the menu or the shell's screen replaces it.
TEST_P(PauseRedrawTest, TitleIsDrawnAgainAtOnce) {
  const PauseCase& c = GetParam();
  auto s = Start(80, 25);
  if (c.closing) {
    WaitForMenu(*s);
    s->SendKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(s->WaitUntil([&] { return BarOn(*s, kQuitItem); })) << s->ScreenText();
    s->SendKey(VTERM_KEY_ENTER);
  }
  ASSERT_TRUE(s->WaitUntil([&] { return TitleShown(*s); })) << s->ScreenText();
  if (c.stop) s->Signal(SIGSTOP);
  s->WriteToScreen("\x1b[H\x1b[2J$ fg\r\n");
  ASSERT_FALSE(TitleShown(*s));
  if (c.stop) {
    s->Signal(SIGCONT);
  } else {
    s->Resize(90, 28);
  }
  // What comes first: the title again, or what follows the pause.
  ASSERT_TRUE(s->WaitUntil([&] {
    return TitleShown(*s) || MenuShown(*s) || !s->AltScreen() || s->WaitExit(0).has_value();
  })) << s->ScreenText();
  EXPECT_TRUE(TitleShown(*s)) << s->ScreenText();
  if (c.closing) {
    EXPECT_EQ(s->WaitExit(), 0);
    ExpectRestored(*s);
  } else {
    WaitForMenu(*s);
    QuitFromMenu(*s);
  }
}

INSTANTIATE_TEST_SUITE_P(Pauses, PauseRedrawTest,
                         ::testing::Values(PauseCase{"StartResized", false, false},
                                           PauseCase{"StartStoppedAndContinued", false, true},
                                           PauseCase{"ClosingResized", true, false},
                                           PauseCase{"ClosingStoppedAndContinued", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A stop sent from outside (kill -TSTP) hands the terminal back before the program stops and
// takes it again after. Here the program leads a session of its own, where the system does not
// carry out a stop, so it takes the terminal back at once: the screen drawn whole, keys working.
TEST_F(TerminalTest, StopFromOutsideHandsTheTerminalBackAndTakesItAgain) {
  auto s = Start(80, 25);
  WaitForMenu(*s);
  const std::size_t mark = s->BytesReceived();
  s->Signal(SIGTSTP);
  ASSERT_TRUE(s->WaitUntil([&] {
    const std::string since = s->RawOutput().substr(mark);
    const std::size_t left = since.find("\x1b[?1049l");
    return left != std::string::npos && since.find("\x1b[?1049h", left) != std::string::npos &&
           s->AltScreen() && MenuShown(*s);
  })) << s->ScreenText();
  s->SendKey(VTERM_KEY_END);
  EXPECT_TRUE(s->WaitUntil([&] { return BarOn(*s, kQuitItem); })) << s->ScreenText();
  QuitFromMenu(*s);
  ExpectRestored(*s);
}

// Keys typed while the terminal is too small wait for the screen to come back, in order.
TEST_F(TerminalTest, KeysTypedAtTheSizeNoticeArriveOnceTheScreenIsBack) {
  auto s = Start(80, 25);
  WaitForMenu(*s);
  s->Resize(80, 23);
  ASSERT_TRUE(s->WaitForText("Enlarge the window")) << s->ScreenText();
  // End then Up: the bar on the item above Quit. Up then End would leave it on Quit.
  s->SendKey(VTERM_KEY_END);
  s->SendKey(VTERM_KEY_UP);
  // Time for the program to read the keys while the notice is still up.
  s->Pump(300);
  ASSERT_NE(s->FindRow("Enlarge the window"), 0) << s->ScreenText();
  s->Resize(80, 25);
  EXPECT_TRUE(s->WaitUntil([&] { return MenuShown(*s) && BarOn(*s, "Select game to View!"); }))
      << s->ScreenText();
  QuitFromMenu(*s);
}

}  // namespace
}  // namespace inkpeek::testing
