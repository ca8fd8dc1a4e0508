// Whole flows through the real program on the demo games, as a sysop would go through them in
// a terminal: from the main menu into the viewer, the pickers and the poster and back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/program_support.h"
#include "e2e/pty_support.h"

namespace inkpeek::testing {
namespace {

constexpr int kTextTop = 2;
constexpr int kTextRows = 22;

// The lines of a game text file as the program reads them: a line ends at CR LF, CR or LF,
// Ctrl-Z ends the text, a last line without its end still counts.
std::vector<std::string> DosLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 26) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      pending = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    pending = true;
  }
  if (pending) lines.push_back(line);
  return lines;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the screen shows of a line with colour codes: each backtick goes with the character
// after it.
std::string Visible(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '`') {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class FlowsTest : public ::testing::Test {
 protected:
  std::unique_ptr<PtySession> Start() { return StartProgram(demo_.Path()); }

  std::string GameFilePath(const std::string& name) const { return demo_.Path() + "/GAME/" + name; }

  std::vector<std::string> GameLines(const std::string& name) const {
    return DosLines(ReadBytes(GameFilePath(name)));
  }

  static void WaitForMenu(PtySession& s, const std::string& barOn) {
    ASSERT_TRUE(s.WaitUntil([&] { return MenuWithBarOn(s, barOn); }))
        << "expected the main menu with the bar on \"" << barOn << "\"\n"
        << s.ScreenText();
  }

  // The status row of the viewer: "File: " and the path from column 1, the count after
  // "Lines: " in columns 63 to 69.
  static bool ViewerStatusShows(const PtySession& s, const std::string& fileName, int lineCount) {
    const std::string row = s.RowText(24);
    const std::string lines = "Lines: " + std::to_string(lineCount);
    return row.rfind("File: ", 0) == 0 && row.find(fileName) != std::string::npos &&
           row.substr(62, lines.size()) == lines;
  }

  // The 22 text rows as the viewer shows `lines` from line `top` (1-based): a file shorter
  // than a page starts one row down.
  static std::vector<std::string> ExpectedPage(const std::vector<std::string>& lines, int top) {
    std::vector<std::string> rows(kTextRows);
    const int count = static_cast<int>(lines.size());
    const int first = count < kTextRows ? 1 : 0;
    for (int i = 0; first + i < kTextRows && top - 1 + i < count; ++i)
      rows[static_cast<std::size_t>(first + i)] =
          TrimRight(Visible(lines[static_cast<std::size_t>(top - 1 + i)]));
    return rows;
  }

  static bool PageShown(const PtySession& s, const std::vector<std::string>& page) {
    for (int i = 0; i < kTextRows; ++i)
      if (TrimRight(s.RowText(kTextTop + i)) != page[static_cast<std::size_t>(i)]) return false;
    return true;
  }

  static std::string Describe(const std::vector<std::string>& page) {
    std::ostringstream out;
    for (int i = 0; i < kTextRows; ++i)
      out << "row " << kTextTop + i << ": " << page[static_cast<std::size_t>(i)] << "\n";
    return out.str();
  }

  // Waits for the viewer on `fileName` with the page from line `top`.
  void WaitForViewer(PtySession& s, const std::string& fileName,
                     const std::vector<std::string>& lines, int top) {
    const std::vector<std::string> page = ExpectedPage(lines, top);
    const int count = static_cast<int>(lines.size());
    ASSERT_TRUE(s.WaitUntil([&] {
      return ViewerStatusShows(s, fileName, count) && s.FindRow("ESC >") == 25 &&
             PageShown(s, page);
    })) << "expected "
        << fileName << " (" << count << " lines) from line " << top << ":\n"
        << Describe(page) << "screen:\n"
        << s.ScreenText();
  }

  // Moves the bar with Down until it stands on a row holding `text`.
  static void MoveBarTo(PtySession& s, const std::string& text) {
    for (int step = 0; step < 30 && !BarOn(s, text); ++step) {
      const int before = BarRow(s);
      s.SendKey(VTERM_KEY_DOWN);
      ASSERT_TRUE(s.WaitUntil([&] { return BarRow(s) != before && BarRow(s) != 0; }))
          << "Down did not move the bar toward \"" << text << "\"\n"
          << s.ScreenText();
    }
    ASSERT_TRUE(BarOn(s, text)) << s.ScreenText();
  }

  // The texts inside the list box between its side frames, marks and blanks trimmed.
  static std::vector<std::string> ListEntries(const PtySession& s, int fromRow, int toRow) {
    std::vector<std::string> entries;
    for (int y = fromRow; y <= toRow; ++y) {
      const std::u32string row = s.RowCodePoints(y);
      const auto left = row.find(U'\u2502');
      const auto right = row.rfind(U'\u2502');
      if (left == std::u32string::npos || right == left) continue;
      std::string text;
      for (char32_t c : row.substr(left + 1, right - left - 1)) {
        if (c == U'\u2192') c = U' ';
        text += c < 0x80 ? static_cast<char>(c) : '?';
      }
      const auto begin = text.find_first_not_of(' ');
      if (begin == std::string::npos) continue;
      entries.push_back(TrimRight(text.substr(begin)));
    }
    return entries;
  }

  ScratchDir demo_{std::string(INKPEEK_SOURCE_DIR) + "/demo"};
};

TEST_F(FlowsTest, TavernInColourAndDailyLogScrolls) {
  const std::vector<std::string> tavern = GameLines("DARKBAR.TXT");
  const std::vector<std::string> log = GameLines("LOGNOW.TXT");
  ASSERT_LT(tavern.size(), static_cast<std::size_t>(kTextRows));
  ASSERT_GT(log.size(), static_cast<std::size_t>(2 * kTextRows));
  ASSERT_EQ(tavern[0].substr(0, 4), "  `%");  // a white sender line
  ASSERT_EQ(tavern[1].substr(0, 4), "  `0");  // then its message in light green
  auto s = Start();
  WaitForMenu(*s, "View mail by raw mail##.dat");

  s->SendKeys("D");
  WaitForViewer(*s, "DARKBAR.TXT", tavern, 1);
  EXPECT_NE(s->FindRow("<E>dit, <A>dd, ESC >"), 0) << s->ScreenText();
  // A short board starts on the second text row: row 3 is its first line.
  const CellColours sender = s->ColoursAt(3, 3);
  EXPECT_EQ(sender.fg, 15) << "the sender's name after `%";
  EXPECT_EQ(sender.bg, 0);
  const CellColours message = s->ColoursAt(3, 4);
  EXPECT_EQ(message.fg, 10) << "the message after `0";
  EXPECT_EQ(message.bg, 0);
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s, "View Darkcloak Tavern (darkbar.txt)");

  s->SendKeys("E");
  WaitForViewer(*s, "LOGNOW.TXT", log, 1);
  EXPECT_EQ(s->FindRow("<A>dd"), 0) << "the log is no board";
  const int last = static_cast<int>(log.size()) - (kTextRows - 1);
  // A key that must change nothing is checked by the step after it: one line up or down from
  // where the page stayed.
  struct Step {
    VTermKey key;
    int top;  // first line shown afterwards
    bool moves;
  };
  const std::vector<Step> steps = {
      {VTERM_KEY_DOWN, 2, true},        {VTERM_KEY_PAGEDOWN, 24, true},
      {VTERM_KEY_PAGEDOWN, last, true},  // clamped to the last page
      {VTERM_KEY_DOWN, last, false},     // nothing below the last page
      {VTERM_KEY_UP, last - 1, true},   {VTERM_KEY_PAGEUP, last - 1 - kTextRows, true},
      {VTERM_KEY_PAGEUP, 1, true},      {VTERM_KEY_UP, 1, false},  // nothing above line 1
      {VTERM_KEY_DOWN, 2, true},
  };
  for (const Step& step : steps) {
    s->SendKey(step.key);
    if (!step.moves) continue;
    WaitForViewer(*s, "LOGNOW.TXT", log, step.top);
    if (HasFatalFailure()) return;
  }
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s, "View Daily Happenings (lognow.txt)");
  QuitFromMenu(*s);
}

// The pagers' keys move the daily log, and Ctrl-L draws the whole screen again over what
// another program wrote on it (a wall message, say), at the menu and in the viewer, without
// acting as a key there or being typed into the search field; q leaves the viewer.
TEST_F(FlowsTest, PagerKeysMoveTheLogAndCtrlLDrawsTheScreenAgain) {
  const std::vector<std::string> log = GameLines("LOGNOW.TXT");
  const int last = static_cast<int>(log.size()) - (kTextRows - 1);
  ASSERT_GT(last, kTextRows + 2);  // Space from line 2 is a whole page
  auto s = Start();
  WaitForMenu(*s, "View mail by raw mail##.dat");
  s->WriteToScreen("\x1b[H\x1b[2JBroadcast message from root\r\n");
  ASSERT_FALSE(MenuShown(*s)) << s->ScreenText();
  s->SendKeys("\x0c");
  WaitForMenu(*s, "View mail by raw mail##.dat");

  s->SendKeys("E");
  WaitForViewer(*s, "LOGNOW.TXT", log, 1);
  struct Step {
    const char* key;
    int top;  // first line shown afterwards
  };
  const Step steps[] = {{"j", 2},    {"j", 3},        {"k", 2}, {" ", 24}, {"b", 2},
                        {"G", last}, {"k", last - 1}, {"g", 1}, {" ", 23}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string("key \"") + step.key + "\"");
    s->SendKeys(step.key);
    WaitForViewer(*s, "LOGNOW.TXT", log, step.top);
    if (HasFatalFailure()) return;
  }
  // Written over part of the page and the status bar: only a full redraw mends it.
  s->WriteToScreen("\x1b[10;5HBroadcast message from root\x1b[24;1H\x1b[2K");
  ASSERT_FALSE(ViewerStatusShows(*s, "LOGNOW.TXT", static_cast<int>(log.size())));
  s->SendKeys("\x0c");
  WaitForViewer(*s, "LOGNOW.TXT", log, 23);
  EXPECT_EQ(s->FindRow("Broadcast"), 0) << s->ScreenText();

  s->SendKeys("/");
  ASSERT_TRUE(s->WaitUntil([&] { return s->RowText(24).rfind("Search: ", 0) == 0; }))
      << s->ScreenText();
  s->SendKeys("\x0c");
  s->SendKeys("zq");
  ASSERT_TRUE(s->WaitUntil([&] { return TrimRight(s->RowText(24)) == "Search: zq"; }))
      << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForViewer(*s, "LOGNOW.TXT", log, 23);
  s->SendKeys("q");
  WaitForMenu(*s, "View Daily Happenings (lognow.txt)");
  QuitFromMenu(*s);
}

TEST_F(FlowsTest, MailByHandleOpensMailAndReportsPlayersWithout) {
  const std::vector<std::string> mail0 = GameLines("MAIL0.DAT");
  ASSERT_FALSE(mail0.empty());
  ASSERT_EQ(mail0[0].substr(0, 4), "  `%");
  auto s = Start();
  WaitForMenu(*s, "View mail by raw mail##.dat");

  s->SendKeys("B");
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow("Press F3 to exit!") != 0 && BarOn(*s, "Grimwald") &&
           s->FindRow("Mira Quickfoot") != 0;
  })) << s->ScreenText();
  // The handles in file order without their colour codes; the deleted "X" record is left out.
  const std::vector<std::string> handles = {"Grimwald", "Lady Wren",   "Brannoc the Red",
                                            "Sable",    "Old Thornby", "Mira Quickfoot"};
  EXPECT_EQ(ListEntries(*s, 1, 19), handles) << s->ScreenText();

  s->SendKey(VTERM_KEY_ENTER);
  WaitForViewer(*s, "MAIL0.DAT", mail0, 1);
  EXPECT_EQ(s->ColoursAt(3, 2).fg, 15) << "\"From:\" after `%\n" << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow("Press F3 to exit!") != 0 && BarOn(*s, "Grimwald");
  })) << "the list again, the bar on the player last chosen\n"
      << s->ScreenText();

  // Sable's mail file is empty and Old Thornby has none.
  for (const std::string player : {"Sable", "Old Thornby"}) {
    MoveBarTo(*s, player);
    if (HasFatalFailure()) return;
    s->SendKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(s->WaitForText(" Player has no mail, press a key! ")) << s->ScreenText();
    s->SendKeys(" ");
    ASSERT_TRUE(s->WaitUntil([&] {
      return s->FindRow("Player has no mail") == 0 && s->FindRow("Press F3 to exit!") != 0 &&
             BarOn(*s, player);
    })) << s->ScreenText();
  }

  s->SendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
  WaitForMenu(*s, "View mail by player handle");
  QuitFromMenu(*s);
}

TEST_F(FlowsTest, FileChoosersOpenFilesAndRefuseBigOnes) {
  const std::vector<std::string> mail0 = GameLines("MAIL0.DAT");
  const std::vector<std::string> dirt = GameLines("DIRT.TXT");
  auto s = Start();
  WaitForMenu(*s, "View mail by raw mail##.dat");

  // The mail files only, by name, the bar on the first.
  const std::string mailHeader = "Select the Lord mail file that you wish to spy on!";
  s->SendKeys("A");
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow(mailHeader) != 0 && BarOn(*s, "MAIL0.DAT") && s->FindRow("MAIL5.DAT") != 0;
  })) << s->ScreenText();
  for (const char* name : {"MAIL1.DAT", "MAIL2.DAT", "MAIL3.DAT"})
    EXPECT_NE(s->FindRow(name), 0) << name << "\n" << s->ScreenText();
  EXPECT_EQ(s->FindRow("PLAYER.DAT"), 0) << s->ScreenText();
  s->SendKey(VTERM_KEY_ENTER);
  WaitForViewer(*s, "MAIL0.DAT", mail0, 1);
  EXPECT_EQ(s->FindRow("<A>dd"), 0) << "no posting from a chooser";
  s->SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitUntil([&] { return s->FindRow(mailHeader) != 0 && BarRow(*s) != 0; }))
      << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s, "View mail by raw mail##.dat");

  // Every file in the long view: name and size on one row.
  const std::string anyHeader = "Warning! Things get hairy with big files!";
  auto anyListShown = [&] {
    const int row = s->FindRow("DIRT.TXT");
    return s->FindRow(anyHeader) != 0 && s->FindRow("Press F1 for Help") != 0 && row != 0 &&
           s->RowText(row).find(" 469 ") != std::string::npos && BarRow(*s) != 0 &&
           s->FindRow("Enter filename") == 0;
  };
  s->SendKeys("I");
  ASSERT_TRUE(s->WaitUntil(anyListShown)) << s->ScreenText();
  for (const char* name : {"PLAYER.DAT", "LOGNOW.TXT", "NEWS", "SCORES.TXT"})
    EXPECT_NE(s->FindRow(name), 0) << name << "\n" << s->ScreenText();

  // A typed character opens the name entry; the name typed is the file chosen.
  s->SendKeys("D");
  ASSERT_TRUE(s->WaitForText("Enter filename (or Esc)")) << s->ScreenText();
  s->SendKeys("IRT.TXT");
  ASSERT_TRUE(s->WaitUntil([&] {
    const int row = s->FindRow("Enter filename");
    return row != 0 && s->RowText(row + 1).find("DIRT.TXT") != std::string::npos;
  })) << s->ScreenText();
  s->SendKey(VTERM_KEY_ENTER);
  WaitForViewer(*s, "DIRT.TXT", dirt, 1);
  s->SendKey(VTERM_KEY_ESCAPE);
  // The list comes back with the bar on the file just viewed.
  ASSERT_TRUE(s->WaitUntil([&] { return anyListShown() && BarOn(*s, "DIRT.TXT"); }))
      << s->ScreenText();

  // Into NEWS/, where HARVEST.LOG is over the size limit.
  s->SendKey(VTERM_KEY_HOME);
  ASSERT_TRUE(s->WaitUntil([&] { return BarOn(*s, ".."); })) << s->ScreenText();
  MoveBarTo(*s, "NEWS");
  if (HasFatalFailure()) return;
  s->SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow("HARVEST.LOG") != 0 && s->FindRow("RIDGE.TXT") != 0 &&
           s->FindRow("DIRT.TXT") == 0;
  })) << s->ScreenText();
  MoveBarTo(*s, "HARVEST.LOG");
  if (HasFatalFailure()) return;
  s->SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s->WaitForText("File is too big!  Slam any key!")) << s->ScreenText();
  s->SendKeys(" ");
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow("too big") == 0 && s->FindRow("RIDGE.TXT") != 0 && BarOn(*s, "HARVEST.LOG");
  })) << "the list again after the refusal, in NEWS/ with the bar on the file\n"
      << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s, "View almost anything");
  QuitFromMenu(*s);
}

// The daily log shown while the game goes on: another process appends a line now and then.
// At the end of the log the sysop sees them come in and the count follow; elsewhere the top
// line stays where it is.
TEST_F(FlowsTest, TheViewerFollowsALogAnotherProcessAppendsTo) {
  const std::string path = GameFilePath("LOGNOW.TXT");
  std::vector<std::string> log = GameLines("LOGNOW.TXT");
  ASSERT_GT(log.size(), static_cast<std::size_t>(kTextRows));
  const auto lastTop = [&] { return static_cast<int>(log.size()) - kTextRows + 1; };
  auto s = Start();
  WaitForMenu(*s, "View mail by raw mail##.dat");
  s->SendKeys("E");
  WaitForViewer(*s, "LOGNOW.TXT", log, 1);
  s->SendKey(VTERM_KEY_END);
  WaitForViewer(*s, "LOGNOW.TXT", log, lastTop());

  // The game: a few lines, a third of a second apart, each in one write as a log is written.
  const auto appendLines = [&](int first, int count) {
    std::vector<std::string> lines;
    for (int i = first; i < first + count; ++i)
      lines.push_back("  `2Quillane `0joined the realm on day " + std::to_string(i) + ".");
    const pid_t game = fork();
    if (game == 0) {
      for (const std::string& line : lines) {
        std::ofstream(path, std::ios::binary | std::ios::app) << line << "\r\n" << std::flush;
        usleep(300000);
      }
      _exit(0);
    }
    EXPECT_GT(game, 0);
    log.insert(log.end(), lines.begin(), lines.end());
    return game;
  };
  const auto finish = [](pid_t game) {
    int status = 0;
    EXPECT_EQ(waitpid(game, &status, 0), game);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };

  pid_t game = appendLines(1, 5);
  WaitForViewer(*s, "LOGNOW.TXT", log, lastTop());
  finish(game);

  s->SendKey(VTERM_KEY_HOME);
  WaitForViewer(*s, "LOGNOW.TXT", log, 1);
  game = appendLines(6, 3);
  WaitForViewer(*s, "LOGNOW.TXT", log, 1);
  finish(game);

  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s, "View Daily Happenings (lognow.txt)");
  QuitFromMenu(*s);
}

TEST_F(FlowsTest, SelectingGameTwoViewsFrostmere) {
  const std::vector<std::string> tavern2 = DosLines(ReadBytes(demo_.Path() + "/GAME2/DARKBAR.TXT"));
  auto s = Start();
  WaitForMenu(*s, "View mail by raw mail##.dat");
  EXPECT_NE(s->FindRow("Now Viewing Demo Realm"), 0) << s->ScreenText();

  s->SendKeys("K");
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow("Select alias name of game to view!") != 0 && s->FindRow("Frostmere") != 0;
  })) << s->ScreenText();
  s->SendKeys("2");
  WaitForMenu(*s, "Select game to View!");
  EXPECT_NE(s->FindRow("Now Viewing Frostmere"), 0) << s->ScreenText();
  EXPECT_EQ(s->FindRow("Demo Realm"), 0) << s->ScreenText();

  // The boards now come from the second game's directory.
  s->SendKeys("D");
  WaitForViewer(*s, "GAME2", tavern2, 1);
  EXPECT_NE(s->RowText(24).find("DARKBAR.TXT"), std::string::npos) << s->RowText(24);
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s, "View Darkcloak Tavern (darkbar.txt)");
  EXPECT_NE(s->FindRow("Now Viewing Frostmere"), 0) << s->ScreenText();
  QuitFromMenu(*s);
}

TEST_F(FlowsTest, GardenPostAsAladdinEndsTheBoard) {
  const std::string before = ReadBytes(GameFilePath("GARDEN.TXT"));
  const std::vector<std::string> oldLines = DosLines(before);
  ASSERT_GE(oldLines.size(), 2u);
  const std::string message = "Who left a shovel in the moonflowers?";

  // The oldest post goes, the new one comes last: two blanks, the sender padded to 20 columns
  // plus its one code, the white dash and quotes around the light-green message.
  std::vector<std::string> newLines(oldLines.begin() + 1, oldLines.end());
  std::string sender = "`2Aladdin";
  sender.resize(22, ' ');
  newLines.push_back("  " + sender + "`%- \"`0" + message + "`%\"");
  std::string expected;
  for (const std::string& line : newLines) expected += line + "\r\n";

  auto s = Start();
  WaitForMenu(*s, "View mail by raw mail##.dat");
  s->SendKeys("F");
  WaitForViewer(*s, "GARDEN.TXT", oldLines, 1);
  EXPECT_NE(s->FindRow("<A>dd"), 0) << s->ScreenText();

  s->SendKeys("a");
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow("Select the person the mail is from!") != 0 && BarOn(*s, "Aladdin");
  })) << s->ScreenText();
  s->SendKeys("A");
  ASSERT_TRUE(s->WaitForText("Enter whatever you have to say below:")) << s->ScreenText();
  s->SendKeys(message);
  ASSERT_TRUE(s->WaitUntil([&] { return s->RowText(5).rfind(message, 0) == 0; }))
      << s->ScreenText();
  s->SendKey(VTERM_KEY_ENTER);

  // The viewer starts over on the rewritten board and shows the post as its last line.
  WaitForViewer(*s, "GARDEN.TXT", newLines, 1);
  EXPECT_EQ(ReadBytes(GameFilePath("GARDEN.TXT")), expected);
  const int postRow = s->FindRow(message);
  ASSERT_NE(postRow, 0) << s->ScreenText();
  EXPECT_EQ(s->ColoursAt(3, postRow).fg, 2) << "the sender in green";
  EXPECT_EQ(s->ColoursAt(23, postRow).fg, 15) << "the dash in white";
  EXPECT_EQ(s->ColoursAt(26, postRow).fg, 10) << "the message in light green";

  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s, "View The Flowers      (garden.txt)");
  QuitFromMenu(*s);
}

}  // namespace
}  // namespace inkpeek::testing
