// Every way into a game's files, on game directories whose paths are 79, 80, 81 and 200
// characters long: the host path is never cut, only what the screens show.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_menu.h"
#include "host/files.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/test_editor.h"
#include "support/work_dir.h"

namespace inkpeek {
namespace {

using namespace inkpeek::testing;

std::string TrimRight(std::string s) {
  // For a string of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so the
  // whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The viewer on `path`: its status bar names it (a long one by its start and its end, the cut
// between them), the text begins with `firstLine`.
::testing::AssertionResult ViewerShows(const Screen& s, const std::string& path,
                                       const std::string& firstLine) {
  const std::string name = host::ShownPath(path);
  const std::string status = TrimRight(RowText(s, 24, 1, 61));
  bool named = status == "File: " + name;
  const std::size_t cut = status.find("...");
  if (!named && status.rfind("File: ", 0) == 0 && cut != std::string::npos) {
    const std::string head = status.substr(6, cut - 6);
    const std::string tail = status.substr(cut + 3);
    named = name.compare(0, head.size(), head) == 0 && tail.size() <= name.size() &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0 &&
            tail.find(host::LastComponent(name)) != std::string::npos;
  }
  if (!named || TrimRight(RowText(s, 3)) != firstLine) {
    return ::testing::AssertionFailure() << "not the viewer on " << path << "\n" << ScreenDump(s);
  }
  return ::testing::AssertionSuccess();
}

TEST(GamePathsTest, EveryEntryReachesItsFileWhateverTheLengthOfTheGamePath) {
  for (const std::size_t length : {79, 80, 81, 200}) {
    SCOPED_TRACE(length);
    TempDir dir;
    WorkingDir cwd(dir.path());
    const std::string game = dir.path() + "/" + std::string(length - dir.path().size() - 1, 'g');
    ASSERT_EQ(game.size(), length);
    const std::string rel = game.substr(dir.path().size() + 1);
    dir.WriteFile(rel + "/PLAYER.DAT", MakePlayerDat({{"Grimwald", "Gus Grim"}}));
    dir.WriteTextFile(rel + "/MAIL0.DAT", {"mail for Grimwald"});
    dir.WriteTextFile(rel + "/DARKBAR.TXT", {"tavern 1", "tavern 2", "tavern 3"});
    dir.WriteTextFile(rel + "/SUB/INNER.TXT", {"inner text"});
    const std::string editor =
        MakeTestEditor(dir, "edit", dir.PathOf("EDITED"), EditorThen::kNothing, 0);
    ConfigLines config;
    config.gamePaths = {game, "", ""};
    config.editorPath = editor;
    config.gameAliases = {"Long", "", ""};
    dir.WriteFile("INKPEEK.CFG", MakeConfigText(config));

    // The keys, and where on the way each file should be on the screen.
    std::vector<Key> keys;
    std::map<std::string, std::size_t> shownAt;
    auto add = [&keys](std::vector<Key> more) {
      keys.insert(keys.end(), more.begin(), more.end());
    };
    auto mark = [&](const std::string& what) { shownAt[what] = keys.size(); };
    add({Key{'a', 0}, kEnter});  // the mail list: MAIL0.DAT
    mark("mail by file");
    add({kEsc, kEsc});
    add({Key{'b', 0}, kEnter});  // the roster: Grimwald
    mark("mail by player");
    add({kEsc, F(3)});
    add({Key{'d', 0}});
    mark("board");
    add({Key{'a', 0}, kEnter, Key{'h', 0}, Key{'i', 0}, kEnter});  // Aladdin posts "hi"
    mark("board after the post");
    add({kEsc});
    add({Key{'i', 0}, kDown, kEnter, kDown, kEnter});  // the any-file list: SUB, INNER.TXT
    mark("file in a subdirectory");
    add({Key{'e', 0}});
    mark("after the editor");
    add({kEsc, kEsc, Key{'l', 0}});

    ScriptedTerminal term(keys);
    std::vector<Screen> seen;
    term.beforeKey = [&](std::size_t, const Screen& s) { seen.push_back(s); };
    App app(term);
    EXPECT_EQ(RunProgram(app), 0);
    EXPECT_EQ(term.KeysLeft(), 0u);
    ASSERT_EQ(seen.size(), keys.size());

    // The files as the program names them: joined to the game path with the host's separator.
    const char sep = host::kPathSeparator;
    const auto in = [&](const std::string& name) { return game + sep + name; };
    EXPECT_TRUE(ViewerShows(seen[shownAt["mail by file"]], in("MAIL0.DAT"), "mail for Grimwald"));
    EXPECT_TRUE(ViewerShows(seen[shownAt["mail by player"]], in("MAIL0.DAT"), "mail for Grimwald"));
    EXPECT_TRUE(ViewerShows(seen[shownAt["board"]], in("DARKBAR.TXT"), "tavern 1"));
    EXPECT_TRUE(ViewerShows(seen[shownAt["board after the post"]], in("DARKBAR.TXT"), "tavern 3"));
    EXPECT_EQ(dir.ReadFile(rel + "/DARKBAR.TXT"), CrLfText({"tavern 3", "  `2Aladdin", "  `0hi"}));
    EXPECT_TRUE(ViewerShows(seen[shownAt["file in a subdirectory"]], in("SUB") + sep + "INNER.TXT",
                            "inner text"));
    EXPECT_TRUE(ViewerShows(seen[shownAt["after the editor"]], in("SUB") + sep + "INNER.TXT",
                            "inner text"));
    // The editor is given the host's path: the host's separators throughout.
    EXPECT_EQ(dir.ReadFile("EDITED"),
              "1\n" + host::ShownPath(in("SUB") + sep + "INNER.TXT") + "\n");
  }
}

}  // namespace
}  // namespace inkpeek
