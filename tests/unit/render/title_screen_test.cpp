/*
 * Draws the title screen into the 80 by 25 cell grid and checks it region by region, from the
 * panel's frame to the black around it. The fixture draws once before each TEST_F, whose body then
 * only reads cells. The two plain tests build their own stage because they control the drawing:
 * one feeds the parts of TitleText to WriteAnsi itself, the other draws twice with other output in
 * between.
 */
#include "render/title_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "render/ansi.h"
#include "render/title_art.h"
#include "screen/version.h"
#include "support/game_fixture.h"
#include "support/render_stage.h"
#include "support/screen_text.h"
#include "support/scripted_terminal.h"
#include "support/work_dir.h"

namespace inkpeek::render {
namespace {

using testing::RowText;
using testing::ScreenDump;
using testing::ScriptedTerminal;

// Attr takes the foreground first and the background second, so this is 0x1F and the black one
// below is 0x10.
constexpr std::uint8_t kBrightOnBlue = Attr(15, 1);
constexpr std::uint8_t kBlackOnBlue = Attr(0, 1);

// Code page 437 keeps its purely double-line pieces in these two runs; the codes between them,
// 0xBD to 0xC7, are single or mixed lines.
bool IsDoubleLineBox(std::uint8_t ch) {
  return (ch >= 0xB9 && ch <= 0xBC) || (ch >= 0xC8 && ch <= 0xCE);
}

class TitleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ShowTitleScreen(app.kit, app.ansi); }
  const Cell& At(int x, int y) const { return app.kit.screen.At(x, y); }

  // Must stay above app: members are constructed in declaration order, and app is built from term.
  ScriptedTerminal term;
  testing::RenderStage app{term};
};

TEST_F(TitleScreenTest, PanelFrameIsLitFromTheUpperLeft) {
  SCOPED_TRACE(ScreenDump(app.kit.screen));
  EXPECT_EQ(At(7, 4), (Cell{0xDA, kBrightOnBlue}));
  EXPECT_EQ(At(72, 4), (Cell{0xBF, kBrightOnBlue}));
  EXPECT_EQ(At(7, 21), (Cell{0xC0, kBrightOnBlue}));
  EXPECT_EQ(At(72, 21), (Cell{0xD9, kBlackOnBlue}));
  for (int x = 8; x <= 71; ++x) {
    EXPECT_EQ(At(x, 4), (Cell{0xC4, kBrightOnBlue})) << "upper edge, column " << x;
    EXPECT_EQ(At(x, 21), (Cell{0xC4, kBlackOnBlue})) << "lower edge, column " << x;
  }
  for (int y = 5; y <= 20; ++y) {
    EXPECT_EQ(At(7, y), (Cell{0xB3, kBrightOnBlue})) << "left edge, row " << y;
    EXPECT_EQ(At(72, y), (Cell{0xB3, kBlackOnBlue})) << "right edge, row " << y;
    // Only the background is compared, since the caption, name and credits inside the panel have
    // different characters and foregrounds.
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
  ASSERT_EQ(RowText(app.kit.screen, 6, 25, 50), caption);
  for (int i = 0; i < static_cast<int>(caption.size()); ++i) {
    if (caption[i] == ' ') continue;
    // A letter is an initial at the start or after a space, so the green ones are at indexes 0, 7,
    // 10, 14 and 18, which are columns 25, 32, 35, 39 and 43.
    const bool initial = i == 0 || caption[i - 1] == ' ';
    EXPECT_EQ(At(25 + i, 6).attr, initial ? Attr(10, 1) : Attr(14, 1)) << caption[i];
  }
}

TEST_F(TitleScreenTest, NameInDoubleLineLettersWhiteThenLightRed) {
  SCOPED_TRACE(ScreenDump(app.kit.screen));
  int white = 0;
  int red = 0;
  int lastWhiteColumn = 0;
  int firstRedColumn = 80;
  for (int y = 8; y <= 15; ++y) {
    for (int x = 8; x <= 71; ++x) {
      const Cell& c = At(x, y);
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
  // The counts keep the column comparison below from passing on an empty area, where the starting
  // values 0 and 80 would satisfy it.
  EXPECT_GT(white, 100);
  EXPECT_GT(red, 100);
  EXPECT_LT(lastWhiteColumn, firstRedColumn);
}

TEST_F(TitleScreenTest, VersionLineAtColumn32OfRow16InWhiteOnBlue) {
  const std::string version = std::string("Version ") + kProgramVersion;
  // The last column follows from the length, so a longer or shorter version string needs no change
  // here: "Version " plus three characters would end at 32 + 11 - 1 = 42.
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
    ASSERT_NE(first, std::string::npos) << "row " << y;
    const auto trailing = inside.size() - 1 - inside.find_last_not_of(' ');
    // Both margins are unsigned, so the smaller is taken from the larger to avoid wrapping. A
    // difference of 1 is allowed because an odd length cannot be centred in 48 columns: 31
    // characters leave 8 and 9.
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
  testing::RenderStage app(term);
  // The first part opens with the clear; mark the last cell right after it.
  const std::string_view first = TitleText[0];
  const auto clearEnd = first.find("\x1b[2J");
  ASSERT_NE(clearEnd, std::string_view::npos);
  // The clear sequence is four bytes long, so the cut falls right after its J. The mark has to
  // come after the clear, which would otherwise wipe it.
  WriteAnsi(app.kit, app.ansi, first.substr(0, clearEnd + 4));
  const Cell mark{'#', 0x4E};
  app.kit.screen.Put(80, 25, mark);
  WriteAnsi(app.kit, app.ansi, first.substr(clearEnd + 4));
  for (std::size_t i = 1; i < TitleText.size(); ++i) WriteAnsi(app.kit, app.ansi, TitleText[i]);
  EXPECT_EQ(app.kit.screen.At(80, 25), mark);
  EXPECT_TRUE(app.kit.screen.scrollHints.empty());
}

TEST(TitleScreen, DrawnAgainAtQuitItLooksTheSame) {
  ScriptedTerminal term;
  testing::RenderStage app(term);
  ShowTitleScreen(app.kit, app.ansi);
  const Screen first = app.kit.screen;
  // Whatever the sysop did in between, the art starts from a clean state of its own.
  app.kit.console.SetTextAttr(0x8C);
  // Leaves bold, blinking and a red background in force and puts xyz in row 3, above the panel,
  // where only a fresh clear removes it.
  WriteAnsi(app.kit, app.ansi, "\x1b[1;5;33;41m\x1b[3;3Hxyz");
  ShowTitleScreen(app.kit, app.ansi);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      ASSERT_EQ(app.kit.screen.At(x, y), first.At(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace inkpeek::render
