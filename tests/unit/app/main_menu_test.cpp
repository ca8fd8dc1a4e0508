#include "app/main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "host/files.h"
#include "screen/version.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/work_dir.h"

namespace inkpeek {
namespace {

using namespace inkpeek::testing;

// The main menu box: 43 columns wide from column 19, rows 5-21, items on rows 9-20.
constexpr int kBoxLeft = 19;
constexpr int kBoxRight = 61;
constexpr int kFirstItemRow = 9;

int BarRow(const Screen& s) {
  for (int y = kFirstItemRow; y < kFirstItemRow + 12; ++y)
    if (s.At(kBoxLeft + 2, y).attr == Attr(15, 4)) return y - kFirstItemRow + 1;
  return 0;
}

class MainMenuTest : public ::testing::Test {
 protected:
  TempDir dir;
  WorkingDir cwd{dir.path()};
  ScriptedTerminal term;

  void WriteConfig(const std::string& alias1, const std::string& path1 = "GAME") {
    ConfigLines c;
    c.firstName = "Ann";
    c.gamePaths = {path1, "", ""};
    c.gameAliases = {alias1, "", ""};
    dir.WriteFile("INKPEEK.CFG", MakeConfigText(c));
  }
};

TEST_F(MainMenuTest, TheMenuCellsTitlesItemsAndBar) {
  term.Add(kEnter);  // A: refused without a configuration
  term.Add(kEnter);  // closes the message that says so
  term.Add(Key{'l', 0});
  App app(term);
  Screen first;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 0) first = s;
  };
  EXPECT_EQ(RunProgram(app), 0);
  const Screen& s = first;
  SCOPED_TRACE(ScreenDump(s));
  // Shaded background around the box.
  EXPECT_EQ(s.At(1, 1).ch, 177);
  EXPECT_EQ(s.At(1, 1).attr, Attr(0, 1));
  EXPECT_EQ(s.At(80, 25).ch, 177);
  // Frame style 5: top edge of 223, titles, the rule of 196, shadow.
  EXPECT_EQ(RowText(s, 5, kBoxLeft, kBoxRight), std::string(43, '\xDF'));
  EXPECT_EQ(FindOnRow(s, 6, std::string(kProgramTitle) + " " + kProgramVersion), 30);
  EXPECT_EQ(s.At(30, 6).attr, Attr(15, 1));
  EXPECT_NE(FindOnRow(s, 7, "Now Viewing "), 0);
  EXPECT_EQ(RowText(s, 8, kBoxLeft + 1, kBoxRight - 1), std::string(41, '\xC4'));
  EXPECT_EQ(s.At(kBoxLeft - 1, 6).ch, 219);
  // Items lettered A-L, 7 on 1; the bar 15 on 4 on item 1.
  EXPECT_EQ(RowText(s, 9, kBoxLeft + 1, kBoxRight - 1),
            ui::PadRight(" A   View mail by raw mail##.dat", 41, ' '));
  EXPECT_EQ(RowText(s, 20, kBoxLeft + 1, kBoxRight - 1), ui::PadRight(" L   Quit", 41, ' '));
  EXPECT_TRUE(RowHasAttr(s, 9, kBoxLeft + 1, kBoxRight - 1, Attr(15, 4)));
  EXPECT_TRUE(RowHasAttr(s, 10, kBoxLeft + 1, kBoxRight - 1, Attr(7, 1)));
  EXPECT_EQ(FindOnRow(s, 14, " F   View The Flowers      (garden.txt)"), kBoxLeft + 1);
  EXPECT_FALSE(s.cursorVisible);
  EXPECT_EQ(term.pauses, (std::vector<int>{2000, 1000}));
  EXPECT_GE(term.restores, 1);
}

TEST_F(MainMenuTest, EscNeverLeavesAndTheBarStaysOnTheLastEntry) {
  WriteConfig("Main");
  dir.MakeDir("GAME");
  std::vector<int> bars;
  term.Add({kDown, kDown, kEnter});  // C: by real name; no PLAYER.DAT, back at once
  term.Add({kEsc, kEnter});
  term.beforeKey = [&](std::size_t, const Screen& s) { bars.push_back(BarRow(s)); };
  App app(term);
  EXPECT_EQ(RunProgram(app), 0);
  EXPECT_EQ(bars, (std::vector<int>{1, 2, 3, 3, 12}));
}

// Every entry refused says why in a box over the menu, which comes back as it was.
void ExpectEveryEntryRefused(const std::vector<Screen>& seen, const std::string& said) {
  const std::vector<int> items{1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
  ASSERT_GE(seen.size(), 2 * items.size() + 1);
  EXPECT_EQ(BarRow(seen[0]), 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(items[i]));
    const Screen& box = seen[2 * i + 1];
    EXPECT_NE(FindOnRow(box, 12, " " + said + " Press a key! "), 0) << ScreenDump(box);
    EXPECT_EQ(BarRow(seen[2 * i + 2]), items[i]);
  }
}

std::vector<Key> EveryEntryButJAndL() {
  std::vector<Key> keys;
  for (const Key& letter : Keys("abcdefghik")) keys.insert(keys.end(), {letter, kEnter});
  return keys;
}

TEST_F(MainMenuTest, WithoutConfigurationOnlyConfigureAndQuitLeadAnywhere) {
  term.Add(EveryEntryButJAndL());
  term.Add(Key{'l', 0});
  std::vector<Screen> seen;
  term.beforeKey = [&](std::size_t, const Screen& s) { seen.push_back(s); };
  App app(term);
  EXPECT_EQ(RunProgram(app), 0);
  ExpectEveryEntryRefused(seen, "No INKPEEK.CFG yet: J makes one.");
  EXPECT_EQ(FindOnRow(term.last, 7, "Now Viewing  "), 0) << "subtitle without alias";
}

// An INKPEEK.CFG that is a directory is no configuration: every entry that needs one is
// refused, and the configuration entry says that nothing can be saved there instead of ending
// the program with a run-time error.
TEST_F(MainMenuTest, AConfigurationThatIsADirectoryIsNone) {
  dir.MakeDir("INKPEEK.CFG");
  term.Add(EveryEntryButJAndL());
  term.Add({Key{'j', 0}, Key{'x', 0}, Key{'l', 0}});
  std::vector<Screen> seen;
  term.beforeKey = [&](std::size_t, const Screen& s) { seen.push_back(s); };
  App app(term);
  EXPECT_EQ(RunProgram(app), 0);
  ASSERT_EQ(seen.size(), 23u);
  ExpectEveryEntryRefused(seen, "INKPEEK.CFG is a directory: there is no configuration.");
  EXPECT_EQ(FindOnRow(seen[21], 11, " INKPEEK.CFG is a directory: no settings can be saved! "), 13)
      << ScreenDump(seen[21]);
  EXPECT_NE(BarRow(seen[22]), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf("INKPEEK.CFG")));
}

TEST_F(MainMenuTest, SubtitleShowsTheAliasCutAndCodesAsText) {
  WriteConfig("`2Thirty characters of an alias");  // 31 -> 30 stored -> 28 shown
  App app(term);
  term.Add(Key{'l', 0});
  std::string subtitle;
  term.beforeKey = [&](std::size_t, const Screen& s) { subtitle = RowText(s, 7, 20, 60); };
  RunProgram(app);
  EXPECT_NE(subtitle.find("Now Viewing `2Thirty characters of an al"), std::string::npos)
      << subtitle;
  EXPECT_EQ(subtitle.find("Now Viewing `2Thirty characters of an ali"), std::string::npos);
}

TEST_F(MainMenuTest, RefusedTextFileAndKeysTypedDuringTheTitlePause) {
  WriteConfig("Main", dir.PathOf("GAME"));
  dir.MakeDir("GAME");
  // D: DARKBAR.TXT missing, refused with a word; the key was typed during the title pause.
  term.Add({Key{'d', 0}, kEnter, Key{'l', 0}});
  std::vector<int> bars;
  std::string said;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    bars.push_back(BarRow(s));
    if (i == 1) said = RowText(s, 12);
  };
  App app(term);
  RunProgram(app);
  EXPECT_EQ(bars[0], 1);
  EXPECT_EQ(bars[2], 4);
  EXPECT_NE(said.find(" " + host::ShownPath(dir.PathOf("GAME/DARKBAR.TXT")) +
                      ": no such file. Press a key! "),
            std::string::npos)
      << said;
  EXPECT_EQ(app.CurrentGameAlias.str(), "Main");
}

TEST_F(MainMenuTest, AnotherStartGameIsCurrentUntilTheConfigurationIsEdited) {
  ConfigLines c;
  c.gamePaths = {dir.PathOf("ONE"), dir.PathOf("TWO"), ""};
  c.gameAliases = {"First realm", "Second realm", ""};
  dir.WriteFile("INKPEEK.CFG", MakeConfigText(c));
  dir.WriteFile("ONE/DARKBAR.TXT", CrLfText({"  `2Barak", "  `0in game one"}));
  dir.WriteFile("TWO/DARKBAR.TXT", CrLfText({"  `2Barak", "  `0in game two"}));
  // D shows the tavern, Esc leaves it; J edits the configuration (Esc saves it), L quits.
  term.Add({Key{'d', 0}, kEsc, Key{'j', 0}, kEsc, Key{'l', 0}});
  std::vector<std::string> subtitles;
  std::string tavern;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    subtitles.push_back(RowText(s, 7, 20, 60));
    if (i == 1) tavern = RowText(s, 4, 1, 20);
  };
  App app(term);
  EXPECT_EQ(RunProgram(app, 2), 0);
  EXPECT_NE(subtitles.front().find("Now Viewing Second realm"), std::string::npos)
      << subtitles.front();
  EXPECT_EQ(tavern, "  in game two       ");
  EXPECT_NE(subtitles.back().find("Now Viewing First realm"), std::string::npos)
      << subtitles.back();
}

// The raw mail list names each file's player by handle, as the list by handle numbers them:
// colour codes stripped and the players left out as "X" taking no number. Without a
// PLAYER.DAT the files are listed all the same.
TEST_F(MainMenuTest, TheRawMailListNamesThePlayers) {
  WriteConfig("Main");
  dir.WriteFile("GAME/MAIL0.DAT", "a");
  dir.WriteFile("GAME/MAIL1.DAT", "b");
  dir.WriteFile("GAME/MAIL2.DAT", "c");
  const std::vector<std::string> withPlayers{"MAIL0.DAT  Ann", "MAIL1.DAT  Bob", "MAIL2.DAT"};
  const std::vector<std::string> without{"MAIL0.DAT", "MAIL1.DAT", "MAIL2.DAT"};
  for (const bool players : {true, false}) {
    SCOPED_TRACE(players ? "with PLAYER.DAT" : "without");
    if (players)
      WritePlayerDat(dir.PathOf("GAME/PLAYER.DAT"),
                     {{"`2Ann", "Ann A"}, {"X", "Gone"}, {"Bob", "B"}});
    else
      std::filesystem::remove(dir.PathOf("GAME/PLAYER.DAT"));
    // A, then the long view zoomed; Esc leaves the list and L quits.
    term.Add({Key{'a', 0}, Key{' ', 0}, Alt('z'), kEsc, Key{'l', 0}});
    std::vector<std::string> rows;
    int key = 0;
    term.beforeKey = [&](std::size_t, const Screen& s) {
      if (key++ != 3) return;
      for (int y = 2; y <= 4; ++y) rows.push_back(ui::StripChar('B', ' ', RowText(s, y, 3, 49)));
    };
    App app(term);
    EXPECT_EQ(RunProgram(app), 0);
    EXPECT_EQ(rows, players ? withPlayers : without);
  }
}

}  // namespace
}  // namespace inkpeek
