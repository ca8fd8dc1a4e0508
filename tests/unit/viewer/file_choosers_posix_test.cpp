#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/viewer_stage.h"
#include "viewer/file_choosers.h"

// The viewer's status bar on names as a POSIX host holds them: any bytes, and "." and ".."
// worked out by the directories the system lists.
namespace inkpeek::viewer {
namespace {

using namespace inkpeek::testing;
using inkpeek::Screen;

bool IsViewerOf(const Screen& s, const std::string& path) {
  return FindOnRow(s, 24, "File: " + path) == 1;
}

class ChooserNamesTest : public ::testing::Test {
 protected:
  TempDir game;
  ScriptedTerminal term;
  testing::ViewerStage app{term};
  std::vector<Screen> seen;  // the screen at each key

  void SetUp() override {
    term.beforeKey = [this](std::size_t, const Screen& s) { seen.push_back(s); };
  }
  void RunAny(std::vector<Key> keys) {
    term.Add(std::move(keys));
    ChooseAnyFile(app.kit, app, "*.*", app.memory);
    EXPECT_EQ(term.KeysLeft(), 0u);
  }
};

// The viewer's status bar names the file as the lists do: its characters, and its
// directories by their names.
TEST_F(ChooserNamesTest, TheStatusBarNamesTheFileAsTheListsDo) {
  const std::string top = std::filesystem::canonical(game.path()).string();
  struct Case {
    const char* label;
    std::string dir;  // listed, under the game directory
    std::string file;
    std::string status;
  };
  const Case cases[] = {
      {"dots", "/SUB/..", "DIRT.TXT", top + "/DIRT.TXT"},
      {"UTF-8", "/U8", "\u00E9t\u00E9.txt", game.path() + "/U8/\x82t\x82.txt"},
      {"code page 437", "/CP", "\x82t\x82.txt", game.path() + "/CP/\x82t\x82.txt"},
  };
  game.MakeDir("SUB");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = game.path() + c.dir;
    game.WriteFile(c.dir.substr(1) + "/" + c.file, "text");
    app.CurrentGameDir = dir;
    seen.clear();
    RunAny({kEnd, kEnter, kEsc, kEsc});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(IsViewerOf(seen[2], c.status)) << ScreenDump(seen[2]);
  }
}

}  // namespace
}  // namespace inkpeek::viewer
