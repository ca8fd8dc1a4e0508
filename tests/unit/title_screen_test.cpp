/*
 * Checks the title screen as drawn through a whole App, then holds docs/screens.md to what the
 * program really shows. The fixture draws once before each TEST_F, whose body only reads cells;
 * the plain tests create their own App because they drive the drawing or the program themselves.
 * The last one captures the title and the main menu as text, rewrites the document first if the
 * environment asks for it, and then looks for both captures in it.
 */
#include "render/title_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/main_menu.h"
#include "render/ansi.h"
#include "render/title_art.h"
#include "support/game_fixture.h"
#include "support/screen_text.h"
#include "support/scripted_terminal.h"
#include "support/work_dir.h"

namespace inkpeek::render {
namespace {

using testing::RowText;
using testing::ScreenDump;
using testing::ScriptedTerminal;
using ui::Attr;

constexpr std::uint8_t kBrightOnBlue = Attr(15, 1);
constexpr std::uint8_t kBlackOnBlue = Attr(0, 1);

// Accepts the double-line corners, edges and junctions of code page 437, which lie in two separate
// runs. Single-line pieces such as 0xB3 and 0xC4, used for the panel's frame, are refused.
bool IsDoubleLineBox(std::uint8_t ch) {
  return (ch >= 0xB9 && ch <= 0xBC) || (ch >= 0xC8 && ch <= 0xCE);
}

class TitleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ShowTitleScreen(app); }
  const ui::Cell& At(int x, int y) const { return app.kit.screen.At(x, y); }

  // App is constructed from this terminal, so it has to be declared first; destruction in reverse
  // order also lets it outlive app.
  ScriptedTerminal term;
  App app{term};
};

TEST_F(TitleScreenTest, PanelFrameIsLitFromTheUpperLeft) {
  SCOPED_TRACE(ScreenDump(app.kit.screen));
  EXPECT_EQ(At(7, 4), (ui::Cell{0xDA, kBrightOnBlue}));
  EXPECT_EQ(At(72, 4), (ui::Cell{0xBF, kBrightOnBlue}));
  EXPECT_EQ(At(7, 21), (ui::Cell{0xC0, kBrightOnBlue}));
  // Only this corner is black: the upper right and lower left ones count as part of the bright
  // edges, which gives the panel its raised look.
  EXPECT_EQ(At(72, 21), (ui::Cell{0xD9, kBlackOnBlue}));
  for (int x = 8; x <= 71; ++x) {
    EXPECT_EQ(At(x, 4), (ui::Cell{0xC4, kBrightOnBlue})) << "upper edge, column " << x;
    EXPECT_EQ(At(x, 21), (ui::Cell{0xC4, kBlackOnBlue})) << "lower edge, column " << x;
  }
  for (int y = 5; y <= 20; ++y) {
    EXPECT_EQ(At(7, y), (ui::Cell{0xB3, kBrightOnBlue})) << "left edge, row " << y;
    EXPECT_EQ(At(72, y), (ui::Cell{0xB3, kBlackOnBlue})) << "right edge, row " << y;
    for (int x = 8; x <= 71; ++x) EXPECT_EQ(At(x, y).attr >> 4, 1) << x << "," << y;
    // Black and empty on either side of the panel.
    for (int x : {1, 6, 73, 80}) {
      EXPECT_EQ(At(x, y).ch, ' ') << x << "," << y;
      EXPECT_EQ(At(x, y).attr >> 4, 0) << x << "," << y;
    }
  }
}

TEST_F(TitleScreenTest, CaptionHasLightGreenInitialsAndTheRestInYellow) {
  EXPECT_EQ(At(23, 5).ch, 0xDA);
  EXPECT_EQ(At(52, 5).ch, 0xBF);
  EXPECT_EQ(At(23, 6).ch, 0xB3);
  EXPECT_EQ(At(52, 6).ch, 0xB3);
  EXPECT_EQ(At(23, 7).ch, 0xC0);
  EXPECT_EQ(At(52, 7).ch, 0xD9);
  const std::string caption = "Legend Of The Red Dragon's";
  // Stops the test on a mismatch, as the colour checks below pair each letter of caption with the
  // cell at column 25 + i.
  ASSERT_EQ(RowText(app.kit.screen, 6, 25, 50), caption);
  for (int i = 0; i < static_cast<int>(caption.size()); ++i) {
    if (caption[i] == ' ') continue;
    const bool initial = i == 0 || caption[i - 1] == ' ';
    EXPECT_EQ(At(25 + i, 6).attr, initial ? Attr(10, 1) : Attr(14, 1)) << caption[i];
  }
}

TEST_F(TitleScreenTest, NameInDoubleLineLettersWhiteThenLightRed) {
  SCOPED_TRACE(ScreenDump(app.kit.screen));
  int white = 0;
  int red = 0;
  int lastWhiteColumn = 0;
  // Starts at the far right and moves left with each red cell, while lastWhiteColumn moves right
  // from 0. The final comparison then proves that no white cell shares a column with a red one or
  // lies beyond it.
  int firstRedColumn = 80;
  for (int y = 8; y <= 15; ++y) {
    for (int x = 8; x <= 71; ++x) {
      const ui::Cell& c = At(x, y);
      if (c.ch == ' ') continue;
      EXPECT_TRUE(IsDoubleLineBox(c.ch)) << x << "," << y;
      if (c.attr == Attr(15, 1)) {
        ++white;
        lastWhiteColumn = std::max(lastWhiteColumn, x);
      } else if (c.attr == Attr(12, 1)) {
        ++red;
        firstRedColumn = std::min(firstRedColumn, x);
      } else {
        ADD_FAILURE() << "attribute " << int(c.attr) << " at " << x << "," << y;
      }
    }
    // Each row of the letters has strokes of both parts.
    EXPECT_NE(RowText(app.kit.screen, y, 8, 35), std::string(28, ' ')) << y;
    EXPECT_NE(RowText(app.kit.screen, y, 36, 71), std::string(36, ' ')) << y;
  }
  EXPECT_GT(white, 100);
  EXPECT_GT(red, 100);
  EXPECT_LT(lastWhiteColumn, firstRedColumn);
}

TEST_F(TitleScreenTest, VersionLineAtColumn32OfRow16InWhiteOnBlue) {
  const std::string version = std::string("Version ") + kProgramVersion;
  const int end = 32 + static_cast<int>(version.size()) - 1;
  EXPECT_EQ(RowText(app.kit.screen, 16, 32, end), version);
  EXPECT_TRUE(testing::RowHasAttr(app.kit.screen, 16, 32, end, Attr(15, 1)));
  EXPECT_EQ(RowText(app.kit.screen, 16, 8, 31), std::string(24, ' '));
  EXPECT_EQ(RowText(app.kit.screen, 16, end + 1, 71), std::string(71 - end, ' '));
}

TEST_F(TitleScreenTest, CreditsBoxWithTwoCentredLines) {
  EXPECT_EQ(At(14, 17).ch, 0xDA);
  EXPECT_EQ(At(63, 17).ch, 0xBF);
  EXPECT_EQ(At(14, 20).ch, 0xC0);
  EXPECT_EQ(At(63, 20).ch, 0xD9);
  for (int y : {18, 19}) {
    EXPECT_EQ(At(14, y).ch, 0xB3);
    EXPECT_EQ(At(63, y).ch, 0xB3);
    const std::string inside = RowText(app.kit.screen, y, 15, 62);
    const auto first = inside.find_first_not_of(' ');
    // On a blank row both searches would return npos and the margins would mean nothing, so the
    // test stops here.
    ASSERT_NE(first, std::string::npos) << "row " << y;
    const auto trailing = inside.size() - 1 - inside.find_last_not_of(' ');
    EXPECT_LE(first > trailing ? first - trailing : trailing - first, 1u) << inside;
  }
}

TEST_F(TitleScreenTest, NothingAboveOrBelowThePanel) {
  for (int y : {1, 2, 3, 22, 23, 24, 25}) {
    for (int x = 1; x <= 80; ++x) {
      EXPECT_EQ(At(x, y).ch, ' ') << x << "," << y;
      EXPECT_EQ(At(x, y).attr >> 4, 0) << x << "," << y;
    }
  }
  EXPECT_TRUE(app.kit.screen.scrollHints.empty());
}

TEST(TitleScreen, TheLastCellIsNeverWrittenAfterTheClear) {
  ScriptedTerminal term;
  App app(term);
  // The first part opens with the clear; mark the last cell right after it.
  const std::string_view first = TitleText[0];
  const auto clearEnd = first.find("\x1b[2J");
  ASSERT_NE(clearEnd, std::string_view::npos);
  WriteAnsi(app, first.substr(0, clearEnd + 4));
  const ui::Cell mark{'#', 0x4E};
  // Put goes to the cell directly, so the mark does not pass through the ANSI writer or move its
  // position.
  app.kit.screen.Put(80, 25, mark);
  WriteAnsi(app, first.substr(clearEnd + 4));
  // Starts at 1 because part 0 has already been written in two halves around the mark.
  for (std::size_t i = 1; i < TitleText.size(); ++i) WriteAnsi(app, TitleText[i]);
  EXPECT_EQ(app.kit.screen.At(80, 25), mark);
  EXPECT_TRUE(app.kit.screen.scrollHints.empty());
}

TEST(TitleScreen, DrawnAgainAtQuitItLooksTheSame) {
  ScriptedTerminal term;
  App app(term);
  ShowTitleScreen(app);
  // A copy, not a reference: the second drawing changes app.kit.screen, and a reference would
  // compare the screen with itself.
  const ui::Screen first = app.kit.screen;
  // Whatever the sysop did in between, the art starts from a clean state of its own.
  app.kit.console.SetTextAttr(0x8C);
  WriteAnsi(app, "\x1b[1;5;33;41m\x1b[3;3Hxyz");
  ShowTitleScreen(app);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      ASSERT_EQ(app.kit.screen.At(x, y), first.At(x, y)) << x << "," << y;
}

// docs/screens.md shows the title screen and the main menu as the sysop sees them. Run this
// test with INKPEEK_WRITE_SCREENS=1 to write it again after a change to either screen.
TEST(ScreensDocument, ShowsTheScreensAsTheyAreDrawn) {
  std::string title;
  {
    // The inner block ends this terminal and App before the menu run creates its own, so only the
    // captured text is carried on.
    ScriptedTerminal term;
    App app(term);
    ShowTitleScreen(app);
    title = testing::ScreenText(app.kit.screen);
  }
  std::string menu;
  {
    testing::TempDir dir;
    // Declared after dir, so it is destroyed before the directory it refers to.
    testing::WorkingDir cwd(dir.path());
    testing::ConfigLines config;
    config.firstName = "Ada";
    config.gamePaths = {"GAME", "", ""};
    config.gameAliases = {"Demo Realm", "", ""};
    // Has to be written before RunProgram starts, and it goes into the temporary directory, so a
    // configuration elsewhere is not touched.
    dir.WriteFile("INKPEEK.CFG", testing::MakeConfigText(config));
    ScriptedTerminal term;  // no keys: the run ends at the menu's first key wait
    App app(term);
    // InputEnded is the expected way out: with no scripted keys, the first wait for one throws,
    // and by then the menu has been drawn.
    EXPECT_THROW(RunProgram(app), ui::InputEnded);
    menu = testing::ScreenText(term.last);
  }
  const std::string path = std::string(INKPEEK_SOURCE_DIR) + "/docs/screens.md";
  // Only the variable's presence counts, so any value, even 0, rewrites the document.
  if (std::getenv("INKPEEK_WRITE_SCREENS") != nullptr) {
    // Binary mode keeps the line ends as plain LF on every platform, matching the binary read
    // below. The stream closes at the end of this block, which flushes the text before the file is
    // opened again.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "# Screens\n\n"
        << "What the sysop sees, as text (colours left out). Both are captured from the "
           "program's own 80 x 25 cell screen by the unit tests.\n\n"
        << "## Title screen\n\nShown at start and again at quit.\n\n```text\n"
        << title << "```\n\n"
        << "## Main menu\n\nWith a configuration whose first game is called Demo Realm.\n\n"
        << "```text\n"
        << menu << "```\n";
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream doc;
  doc << in.rdbuf();
  // Searches for the capture instead of comparing the whole file, so the headings and prose around
  // it can change freely. If the file cannot be opened, doc stays empty and the check fails.
  EXPECT_NE(doc.str().find(title), std::string::npos)
      << path << " is out of date: run with INKPEEK_WRITE_SCREENS=1";
  EXPECT_NE(doc.str().find(menu), std::string::npos)
      << path << " is out of date: run with INKPEEK_WRITE_SCREENS=1";
}

}  // namespace
}  // namespace inkpeek::render
