// docs/screens.md against the program's own screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/main_menu.h"
#include "render/title_screen.h"
#include "support/game_fixture.h"
#include "support/render_stage.h"
#include "support/screen_text.h"
#include "support/scripted_terminal.h"
#include "support/work_dir.h"

namespace inkpeek {
namespace {

using testing::ScriptedTerminal;

// docs/screens.md shows the title screen and the main menu as the sysop sees them. Run this
// test with INKPEEK_WRITE_SCREENS=1 to write it again after a change to either screen.
TEST(ScreensDocument, ShowsTheScreensAsTheyAreDrawn) {
  std::string title;
  {
    ScriptedTerminal term;
    testing::RenderStage app(term);
    render::ShowTitleScreen(app.kit, app.ansi);
    title = testing::ScreenText(app.kit.screen);
  }
  std::string menu;
  {
    testing::TempDir dir;
    testing::WorkingDir cwd(dir.path());
    testing::ConfigLines config;
    config.firstName = "Ada";
    config.gamePaths = {"GAME", "", ""};
    config.gameAliases = {"Demo Realm", "", ""};
    dir.WriteFile("INKPEEK.CFG", testing::MakeConfigText(config));
    ScriptedTerminal term;  // no keys: the run ends at the menu's first key wait
    App app(term);
    EXPECT_THROW(RunProgram(app), InputEnded);
    menu = testing::ScreenText(term.last);
  }
  const std::string path = std::string(INKPEEK_SOURCE_DIR) + "/docs/screens.md";
  if (std::getenv("INKPEEK_WRITE_SCREENS") != nullptr) {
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
  EXPECT_NE(doc.str().find(title), std::string::npos)
      << path << " is out of date: run with INKPEEK_WRITE_SCREENS=1";
  EXPECT_NE(doc.str().find(menu), std::string::npos)
      << path << " is out of date: run with INKPEEK_WRITE_SCREENS=1";
}

}  // namespace
}  // namespace inkpeek
