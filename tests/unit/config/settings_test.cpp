/*
 * Drives the settings prompts, the settings screen and the game chooser through a scripted
 * terminal, then compares the screens drawn, the configuration in memory and the bytes of
 * INKPEEK.CFG. A test queues its keys first, because the call under test runs until the script has
 * led it out. Where the screen matters along the way, a beforeKey hook copies it ahead of each
 * key, so copy i shows what key i was typed on. The fixture gives each test an empty directory and
 * a fresh session. Paths are compared both in memory and in the file, since the two can differ in
 * case and trailing separator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/select_game.h"
#include "config/settings_screen.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/session_stage.h"
#include "support/work_dir.h"
#include "ui/background.h"

namespace inkpeek::testing {
namespace {

struct PromptInfo {
  const char* text;
  bool clearsScreen;
  const char* fallback;
};

// In the order the prompts come when the configuration is created.
const std::vector<PromptInfo> kPrompts{
    {" Enter your first name: ", true, "your first name"},
    {" Enter your last name: ", false, "your last name"},
    {" Enter your bbs name: ", false, "bbs name"},
    {" First game alias : ", true, "First game alias"},
    {" FULL path to the first LORD game: ", false, "FULL path to the first LORD game"},
    {" Second game alias : ", true, "Second game alias"},
    {" FULL path to the second LORD game: ", false, "FULL path to the second LORD game"},
    {" Third game alias : ", true, "Third game alias"},
    {" FULL path to the third LORD game: ", false, "FULL path to the third LORD game"},
    {" Text editor PATH and NAME: ", false, "Full path and file name of text editor"},
};

// Strings the pieces together in the order given, so a script can mix typed text from Keys with
// single special keys in braces.
std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Both corners are included and coordinates start at 1. The mask 0x70 picks the background bits of
// the attribute, so a blank passes whatever its foreground colour, while a blank on a coloured
// background fails.
bool BlankBlack(const Screen& s, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (s.At(x, y).ch != ' ' || (s.At(x, y).attr & 0x70) != 0) return false;
  return true;
}

// INKPEEK.CFG is a bare name: each test runs in its own directory.
class SettingsTest : public ::testing::Test {
 protected:
  std::string ReadConfig() { return dir.ReadFile("INKPEEK.CFG"); }

  // The order of these members matters: they are built from top to bottom, here needs the path of
  // dir, and app is handed term. They are destroyed in reverse, so here goes before the directory
  // it refers to.
  TempDir dir;
  WorkingDir here{dir.path()};
  ScriptedTerminal term;
  testing::SessionStage app{term};
};

TEST_F(SettingsTest, CreatingAsksTenPromptsInOrderAndClearsBeforeEachGame) {
  // One Esc for each of the ten prompts; Esc ends a prompt, not the whole series.
  term.Add(std::vector<Key>(10, kEsc));
  ui::PaintBackground(app.kit);  // the main screen the item was chosen on
  std::vector<Screen> atPrompt;
  term.beforeKey = [&](std::size_t, const Screen& s) { atPrompt.push_back(s); };
  config::PromptSettings(app.kit, app.config, true, 0);
  // Must be an ASSERT: the loop below indexes atPrompt by the positions of kPrompts and would run
  // past its end if fewer prompts had come.
  ASSERT_EQ(atPrompt.size(), kPrompts.size());
  for (std::size_t i = 0; i < kPrompts.size(); ++i) {
    SCOPED_TRACE(std::string("prompt ") + kPrompts[i].text + "\n" + ScreenDump(atPrompt[i]));
    const Screen& s = atPrompt[i];
    EXPECT_EQ(FindOnRow(s, 10, kPrompts[i].text), 2);
    EXPECT_EQ(s.At(1, 9).ch, 201);
    // Nothing but the prompt's box: the main screen went with the first clearing.
    EXPECT_TRUE(BlankBlack(s, 1, 1, 80, 8));
    // The box takes rows 9 to 11, so this range and the one above cover the rest of the screen.
    EXPECT_TRUE(BlankBlack(s, 1, 12, 80, 25));
    // The three names' boxes are as wide as the screen; a game's alias box is narrower, so
    // what stands right of it shows whether the screen was cleared for it.
    const int boxEnd = static_cast<int>(std::string(kPrompts[i].text).size()) + 25 + 2;
    // The first prompt is left out because its box is wider than the boxEnd sum allows for. For "
    // First game alias : " the sum is 20 + 25 + 2 = 47: left border in column 1, text in 2 to 21,
    // field in 22 to 46, right border in 47. Columns 48 to 80 must then be blank, which they would
    // not be if the wide box of the name before were still there.
    if (kPrompts[i].clearsScreen && i > 0) {
      EXPECT_TRUE(BlankBlack(s, boxEnd + 1, 9, 80, 11));
    }
  }
}

TEST_F(SettingsTest, EscInEveryPromptSavesTheTenDefaultTexts) {
  term.Add(std::vector<Key>(10, kEsc));
  EXPECT_FALSE(config::ConfigPresent());
  config::PromptSettings(app.kit, app.config, true, 0);
  // The file's order is not that of the prompts: three names, three paths, the editor, then the
  // three aliases. Only the game paths are put in upper case; the editor's path keeps its case.
  EXPECT_EQ(ReadConfig(),
            "your first name\r\nyour last name\r\nbbs name\r\n"
            "FULL PATH TO THE FIRST LORD GAME\r\nFULL PATH TO THE SECOND LORD GAME\r\n"
            "FULL PATH TO THE THIRD LORD GAME\r\nFull path and file name of text editor\r\n"
            "First game alias\r\nSecond game alias\r\nThird game alias\r\n");
  // In memory the paths stay as stored until the file is read back.
  EXPECT_EQ(app.config.Games[0].Path, "FULL path to the first LORD game");
}

TEST_F(SettingsTest, TypedValuesGoToTheirFieldsCutToTheirSize) {
  const std::string forty(40, 'n');
  const std::string longAlias(30, 'a');
  // Ten Enters, one for each prompt. The ten surplus letters of the first name must be dropped,
  // not carried over: had they reached the next prompt, the last name would not get its default.
  term.Add(Join({Keys(forty),
                 {kEnter},  // first name
                 {kEnter},  // empty: the default
                 Keys("   "),
                 {kEnter},  // blanks are not empty
                 Keys(longAlias),
                 {kEnter},  // the field takes 25
                 Keys("c:\\lord\\"),
                 {kEnter},  //
                 Keys("Two"),
                 {kEnter},
                 Keys("/g2"),
                 {kEnter},  //
                 Keys("Three"),
                 {kEnter},
                 Keys("/g3/"),
                 {kEnter},
                 Keys("vi"),
                 {kEnter}}));
  config::PromptSettings(app.kit, app.config, true, 0);
  const config::ProgramConfig& c = app.config;
  EXPECT_EQ(c.FirstName, std::string(30, 'n'));
  EXPECT_EQ(c.LastName, "your last name");
  EXPECT_EQ(c.BbsName, "   ");
  EXPECT_EQ(c.Games[0].Alias, std::string(25, 'a'));
  EXPECT_EQ(c.Games[0].Path, "c:\\lord\\");
  EXPECT_EQ(c.Games[1].Alias, "Two");
  EXPECT_EQ(c.Games[1].Path, "/g2");
  EXPECT_EQ(c.Games[2].Alias, "Three");
  EXPECT_EQ(c.Games[2].Path, "/g3/");
  EXPECT_EQ(c.EditorPath, "vi");
  EXPECT_EQ(ReadConfig(), CrLfText({std::string(30, 'n'), "your last name", "   ", "C:\\LORD\\",
                                    "/G2", "/G3/", "vi", std::string(25, 'a'), "Two", "Three"}));
}

struct LabelRow {
  int row;
  const char* label;  // as shown, 20 columns
};

// The order is that of the values list in the screen test, which is walked with the same index.
// Here an alias stands before its path, unlike in the file. The labels fill columns 10 to 29,
// which is why values start in column 30.
const std::vector<LabelRow> kLabelRows{
    {8, "<F> First name    : "},  {9, "<L> Last name     : "},  {10, "<B> BBS name      : "},
    {11, "<1> 1st game aka  : "}, {12, "<2> 1st game path : "}, {13, "<3> 2nd game aka  : "},
    {14, "<4> 2nd game path : "}, {15, "<5> 3rd game aka  : "}, {16, "<6> 3rd game path : "},
    {17, "<E> Editor        : "},
};

// The values differ from one another, so a mixed-up field shows. The first path has lower case and
// a trailing separator, so both changes made by saving and reading back can be seen on it.
void FillConfig(config::ProgramConfig& c) {
  c.FirstName = "Seth";
  c.LastName = "Able";
  c.BbsName = "Dragon";
  c.Games[0] = {"Main", "c:\\lord\\"};
  c.Games[1] = {"Second", "/g2"};
  c.Games[2] = {"Third", "/g3"};
  c.EditorPath = "vi";
}

TEST_F(SettingsTest, ScreenShowsTheTenLabelsInTheirColoursWithValuesFromColumn30) {
  FillConfig(app.config);
  term.Add(kEsc);
  config::SettingsScreen(app.kit, app.DirectWriteColours, app.config);
  const Screen& s = term.last;
  SCOPED_TRACE(ScreenDump(s));
  EXPECT_EQ(s.At(1, 1).ch, 177);  // on the shaded background
  EXPECT_EQ(s.At(5, 5), (Cell{201, Attr(15, 1)}));
  EXPECT_EQ(s.At(75, 21), (Cell{188, Attr(15, 1)}));
  EXPECT_EQ(FindOnRow(s, 6, "Current Settings!"), 32);
  EXPECT_EQ(FindOnRow(s, 19, "Select item to update or press ESC to quit!"), 19);
  const std::vector<std::string> values{"Seth",   "Able", "Dragon", "Main", "c:\\lord\\",
                                        "Second", "/g2",  "Third",  "/g3",  "vi"};
  for (std::size_t i = 0; i < kLabelRows.size(); ++i) {
    const int y = kLabelRows[i].row;
    SCOPED_TRACE("row " + std::to_string(y));
    EXPECT_EQ(RowText(s, y, 10, 29), kLabelRows[i].label);
    // The label changes colour by column: the brackets in 10 and 12, the key to press in 11, the
    // name in 13 to 27. The colon and the blank after it, in 28 and 29, already have the value's
    // colour.
    EXPECT_EQ(s.At(10, y).attr, Attr(15, 1));
    EXPECT_EQ(s.At(11, y).attr, Attr(12, 1));
    EXPECT_EQ(s.At(12, y).attr, Attr(15, 1));
    EXPECT_TRUE(RowHasAttr(s, y, 13, 27, Attr(11, 1)));
    EXPECT_TRUE(RowHasAttr(s, y, 28, 29, Attr(14, 1)));
    // The last column of the value: "Seth" has 4 characters, so it ends in 29 + 4 = 33, and column
    // 34 must be a plain blank of the window.
    const int end = 29 + static_cast<int>(values[i].size());
    EXPECT_EQ(RowText(s, y, 30, end), values[i]);
    EXPECT_TRUE(RowHasAttr(s, y, 30, end, Attr(14, 1)));
    EXPECT_EQ(s.At(end + 1, y), (Cell{' ', Attr(15, 1)}));
  }
  // Esc saved and read back: the path is now as the file holds it.
  EXPECT_EQ(app.config.Games[0].Path, "C:\\LORD");
  EXPECT_EQ(ReadConfig().substr(0, 6), "Seth\r\n");
  EXPECT_EQ(app.kit.SavedWindows(), 0);
}

TEST_F(SettingsTest, AColourCodeInAValueIsShownAsAColour) {
  // A backtick and the character after it set the colour and take no column, so these 8 characters
  // show as the 4 of "Bobx". "Bo" has the usual value colour, "b" the one of `4 and "x" the one of
  // `!.
  app.config.FirstName = "Bo`4b`!x";
  term.Add(kEsc);
  config::SettingsScreen(app.kit, app.DirectWriteColours, app.config);
  const Screen& s = term.last;
  EXPECT_EQ(RowText(s, 8, 30, 33), "Bobx");
  EXPECT_TRUE(RowHasAttr(s, 8, 30, 31, Attr(14, 1)));
  EXPECT_EQ(s.At(32, 8).attr, Attr(4, 1));
  EXPECT_EQ(s.At(33, 8).ch, 'x');
  EXPECT_EQ(s.At(33, 8).attr, Attr(11, 1));
  // The next label starts with its own colour again.
  EXPECT_EQ(s.At(10, 9).attr, Attr(15, 1));
}

TEST_F(SettingsTest, AKeyPromptsForItsValueAloneEscKeepsItOthersAreIgnored) {
  FillConfig(app.config);
  // Nineteen keys, numbered from 0: 0 to 8 are ignored, 9 is the 'f', 10 to 13 type "Joe" and
  // Enter, 14 is the '3', 15 its Esc, 16 the '2', 17 its Esc, and 18 leaves the screen. The
  // indexes into screens below follow this count, so a key added or removed here shifts them.
  term.Add(Join({Keys("x0789"),
                 {kEnter, F(1), kUp, kTab},
                 Keys("f"),
                 Keys("Joe"),
                 {kEnter},
                 Keys("3"),
                 {kEsc},
                 Keys("2"),
                 {kEsc},
                 {kEsc}}));
  std::vector<Screen> screens;
  int mostWindows = 0;
  term.beforeKey = [&](std::size_t, const Screen& s) {
    screens.push_back(s);
    // Sampled at each key, because the count after the call could not show windows that had piled
    // up while prompts were opened and closed.
    mostWindows = std::max(mostWindows, app.kit.SavedWindows());
  };
  config::SettingsScreen(app.kit, app.DirectWriteColours, app.config);
  ASSERT_EQ(screens.size(), 19u);
  // Up to the 'f' the settings screen stays as it is.
  for (std::size_t i = 0; i <= 9; ++i) {
    SCOPED_TRACE("key " + std::to_string(i));
    EXPECT_EQ(FindOnRow(screens[i], 6, "Current Settings!"), 32);
    EXPECT_EQ(RowText(screens[i], 8, 30, 33), "Seth");
  }
  // The first-name prompt alone on a cleared screen, starting empty.
  const Screen& prompt = screens[10];
  SCOPED_TRACE(ScreenDump(prompt));
  EXPECT_EQ(FindOnRow(prompt, 10, " Enter your first name: "), 2);
  // These are the first three cells of the field: the prompt text is 24 characters long and starts
  // in column 2, so the field begins in column 26. They show the filler, not "Set" from the old
  // value.
  EXPECT_EQ(RowText(prompt, 10, 26, 28), "\xB2\xB2\xB2");
  EXPECT_TRUE(BlankBlack(prompt, 1, 1, 80, 8));
  EXPECT_TRUE(BlankBlack(prompt, 1, 12, 80, 25));
  // Back on the settings screen with the new value, then the second alias and the first game's
  // path left with Esc: both keep what they had, on the screen and in the file.
  EXPECT_EQ(RowText(screens[14], 8, 30, 33), "Joe ");
  EXPECT_EQ(FindOnRow(screens[15], 10, " Second game alias : "), 2);
  EXPECT_EQ(FindOnRow(screens[16], 6, "Current Settings!"), 32);
  EXPECT_EQ(FindOnRow(screens[17], 10, " FULL path to the first LORD game: "), 2);
  // The path is still in lower case with its separator, as it was typed into the configuration;
  // the file is read back only when the screen is left. The blank at the end shows that nothing
  // follows the value.
  EXPECT_EQ(RowText(screens[18], 12, 30, 38), "c:\\lord\\ ");
  EXPECT_EQ(app.config.FirstName, "Joe");
  EXPECT_EQ(app.config.Games[1].Alias, "Second");
  EXPECT_EQ(ReadConfig(), CrLfText({"Joe", "Able", "Dragon", "C:\\LORD\\", "/G2", "/G3", "vi",
                                    "Main", "Second", "Third"}));
  EXPECT_LE(mostWindows, 1);
  EXPECT_EQ(app.kit.SavedWindows(), 0);
}

TEST_F(SettingsTest, EscWithNothingChangedStillWritesTheFile) {
  term.Add(kEsc);
  EXPECT_FALSE(config::ConfigPresent());
  config::SettingsScreen(app.kit, app.DirectWriteColours, app.config);
  // Ten empty lines: the settings screen saves empty values as they are, while the prompts put a
  // default text in place of an empty answer.
  EXPECT_EQ(ReadConfig(), CrLfText(std::vector<std::string>(10)));
}

// The game in `Lord` beside another directory `LORD`: leaving the settings, with the path kept
// from the file or typed again, must not switch the game to `LORD`.
TEST_F(SettingsTest, AGamePathWhoseUpperCaseIsAnotherDirectoryIsSavedAsTyped) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
  };
  const std::vector<Case> cases = {
      {"Esc at once", {kEsc}},
      {"typed again", Join({Keys("2Lord"), {kEnter, kEsc}})},
  };
  // Where the file system ignores case, the two directories cannot exist side by side, so there is
  // nothing to test.
  if (!dir.TellsCaseApart()) GTEST_SKIP() << "Lord and LORD are one name here";
  dir.MakeDir("Lord");
  dir.MakeDir("LORD");
  // The contrast to Lord: no directory G2 exists, so this path is still saved in upper case.
  dir.MakeDir("g2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since leaving the screen rewrites the file, g2 becoming G2.
    // Loading it then also replaces what the case before left in app.config.
    dir.WriteFile("INKPEEK.CFG", CrLfText({"Seth", "Able", "Dragon", "Lord", "g2", "", "vi", "Main",
                                           "Second", ""}));
    config::LoadConfig(app.config);
    term.Add(c.keys);
    config::SettingsScreen(app.kit, app.DirectWriteColours, app.config);
    EXPECT_EQ(ReadConfig(),
              CrLfText({"Seth", "Able", "Dragon", "Lord", "G2", "", "vi", "Main", "Second", ""}));
    EXPECT_EQ(app.config.Games[0].Path, "Lord");
  }
}

// Adds nothing to the fixture; it only gives the chooser's tests a suite name of their own.
class SelectGameTest : public SettingsTest {};

TEST_F(SelectGameTest, OnlyOneTwoOrThreeLeave) {
  FillConfig(app.config);
  app.config.Games[0].Alias = "`4Red game";
  // Twelve keys that must be ignored, Esc and Enter among them, then the '2' that chooses: 13 keys
  // and so 13 screens.
  term.Add(Join({{kEsc, kEnter}, Keys("0456789a"), {F(1), kDown}, Keys("2")}));
  std::vector<Screen> screens;
  term.beforeKey = [&](std::size_t, const Screen& s) { screens.push_back(s); };
  // The session itself is the last argument, as the choice is stored in its CurrentGameDir and
  // CurrentGameAlias.
  config::SelectGame(app.kit, app.DirectWriteColours, app);
  EXPECT_EQ(term.KeysLeft(), 0u);
  ASSERT_EQ(screens.size(), 13u);
  // Every key but the last left the window as it was.
  for (const Screen& s : screens)
    for (int y = 5; y <= 12; ++y) EXPECT_EQ(RowText(s, y), RowText(screens.front(), y));
  EXPECT_EQ(app.CurrentGameDir, "/g2");
  EXPECT_EQ(app.CurrentGameAlias, "Second");
  EXPECT_EQ(app.kit.SavedWindows(), 0);

  // The copy taken before the '2', so the window is still up.
  const Screen& s = screens.back();
  SCOPED_TRACE(ScreenDump(s));
  EXPECT_EQ(s.At(1, 1).ch, 177);
  EXPECT_EQ(s.At(10, 5), (Cell{201, Attr(15, 1)}));
  EXPECT_EQ(s.At(70, 12), (Cell{188, Attr(15, 1)}));
  EXPECT_EQ(FindOnRow(s, 6, "Select alias name of game to view!"), 23);
  const std::vector<std::string> aliases{"Red game", "Second", "Third"};
  for (int i = 0; i < 3; ++i) {
    const int y = 8 + i;
    SCOPED_TRACE("row " + std::to_string(y));
    EXPECT_EQ(RowText(s, y, 30, 33), "<" + std::to_string(i + 1) + "> ");
    EXPECT_EQ(s.At(30, y).attr, Attr(15, 1));
    EXPECT_EQ(s.At(31, y).attr, Attr(12, 1));
    EXPECT_EQ(s.At(32, y).attr, Attr(15, 1));
    // Counted on the alias as shown: "Red game" without its colour code has 8 characters and ends
    // in column 33 + 8 = 41.
    const int end = 33 + static_cast<int>(aliases[i].size());
    EXPECT_EQ(RowText(s, y, 34, end), aliases[i]);
    // The first alias carries its own colour code.
    EXPECT_TRUE(RowHasAttr(s, y, 34, end, i == 0 ? Attr(4, 1) : Attr(11, 1)));
  }
}

TEST_F(SelectGameTest, OneMoreTrailingSeparatorGoesWhenAGameIsChosen) {
  dir.WriteTextFile("INKPEEK.CFG",
                    {"", "", "", "C:\\LORD\\\\", "/home/lord//", "", "", "One", "Two", ""});
  config::LoadConfig(app.config);
  EXPECT_EQ(app.config.Games[0].Path, "C:\\LORD\\");
  // One key for each of the three SelectGame calls below, which take them from the same script in
  // turn.
  term.Add(Keys("123"));
  config::SelectGame(app.kit, app.DirectWriteColours, app);
  EXPECT_EQ(app.CurrentGameDir, "C:\\LORD");
  EXPECT_EQ(app.CurrentGameAlias, "One");
  config::SelectGame(app.kit, app.DirectWriteColours, app);
  EXPECT_EQ(app.CurrentGameDir, "/home/lord");
  // A game never configured can be chosen too.
  config::SelectGame(app.kit, app.DirectWriteColours, app);
  EXPECT_EQ(app.CurrentGameDir, "");
  EXPECT_EQ(app.CurrentGameAlias, "");
  EXPECT_EQ(app.kit.SavedWindows(), 0);
}

}  // namespace
}  // namespace inkpeek::testing
