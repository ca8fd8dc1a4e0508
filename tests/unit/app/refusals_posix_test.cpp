// The main menu's entries when what they need is missing or cannot be read: each tells the
// sysop what is wrong in one message box and the menu comes back, the session going on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/unprivileged.h"
#include "support/work_dir.h"

namespace inkpeek {
namespace {

using namespace inkpeek::testing;
namespace fs = std::filesystem;

// The message box's text row; the menu's first item row.
constexpr int kBoxRow = 12;
constexpr int kFirstItemRow = 9;

bool MenuShown(const Screen& s) {
  for (int y = kFirstItemRow; y < kFirstItemRow + 12; ++y)
    if (s.At(21, y).attr == Attr(15, 4)) return true;
  return false;
}

// The text inside the message box's frame on `row`.
std::string BoxText(const Screen& s, int row) {
  const std::string text = RowText(s, row);
  const std::size_t left = text.find('\xBA');
  const std::size_t right = text.rfind('\xBA');
  if (left == std::string::npos || right <= left + 2) return "(no message)";
  return text.substr(left + 2, right - left - 3);
}

// Memory at address 0 is never mapped: reading this link gives a real read error, also as
// root (but not for a process that has changed its user, which may not open it at all).
constexpr const char* kReadError = "/proc/self/mem";

struct Case {
  const char* name;
  std::function<void(const TempDir&)> setup;
  std::vector<Key> keys;       // from the menu up to the message
  std::string said;            // the box's text, "GAME" standing for the game directory
  std::vector<Key> back = {};  // after the key that closes the box, back to the menu
  bool readError = false;      // run as we are: the case needs no permission to stop us
};

void WriteConfig(const TempDir& dir, const std::string& path) {
  ConfigLines c;
  c.firstName = "Ann";
  c.gamePaths = {path, "", ""};
  c.gameAliases = {"Main", "", ""};
  dir.WriteFile("INKPEEK.CFG", MakeConfigText(c));
}

void GameWith(const TempDir& dir, std::initializer_list<const char*> files) {
  WriteConfig(dir, dir.PathOf("GAME"));
  dir.MakeDir("GAME");
  for (const char* file : files) dir.WriteFile(std::string("GAME/") + file, "  `2Barak\r\n");
}

void Unreadable(const std::string& path) {
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
}

// The keys, the box's text when the key after them is read, and whether the menu is back at
// the last key.
std::string RunCase(const Case& c, const TempDir& dir) {
  ScriptedTerminal term;
  term.Add(c.keys);
  term.Add(kEnter);  // closes the box
  term.Add(c.back);
  term.Add(Key{'l', 0});
  std::string said = "(no message)";
  bool menuBack = false;
  const std::size_t atBox = c.keys.size();
  const std::size_t atQuit = atBox + 1 + c.back.size();
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == atBox) said = BoxText(s, kBoxRow);
    if (i == atQuit) menuBack = MenuShown(s);
  };
  App app(term);
  const int code = RunProgram(app);
  std::string report = said;
  const std::string game = dir.PathOf("GAME");
  for (std::size_t at; (at = report.find(game)) != std::string::npos;)
    report.replace(at, game.size(), "GAME");
  if (!menuBack) report += " [no menu after it]";
  if (code != 0) report += " [exit " + std::to_string(code) + "]";
  return report;
}

TEST(RefusalsTest, EveryEntryThatCannotGoOnSaysWhyAndTheMenuComesBack) {
  const std::vector<Case> cases{
      {"no configuration, A", [](const TempDir&) {}, Keys("a"),
       "No INKPEEK.CFG yet: J makes one. Press a key!"},
      {"no configuration, K", [](const TempDir&) {}, Keys("k"),
       "No INKPEEK.CFG yet: J makes one. Press a key!"},
      {"configuration that cannot be read, D",
       [](const TempDir& dir) {
         GameWith(dir, {"DARKBAR.TXT"});
         Unreadable(dir.PathOf("INKPEEK.CFG"));
       },
       Keys("d"), "INKPEEK.CFG: permission denied. Press a key!"},
      {"configuration with a read error, G",
       [](const TempDir& dir) { fs::create_symlink(kReadError, dir.PathOf("INKPEEK.CFG")); },
       Keys("g"),
       "INKPEEK.CFG: read error. Press a key!",
       {},
       true},
      {"no game path, D", [](const TempDir& dir) { WriteConfig(dir, ""); }, Keys("d"),
       "This game has no path yet: J sets it. Press a key!"},
      {"the path's default text, E",
       [](const TempDir& dir) { WriteConfig(dir, "FULL PATH TO THE FIRST LORD GAME"); }, Keys("e"),
       "This game has no path yet: J sets it. Press a key!"},
      {"no game directory, H", [](const TempDir& dir) { WriteConfig(dir, dir.PathOf("GAME")); },
       Keys("h"), "GAME: no such directory. J sets the path. Press a key!"},
      {"no LOGNOW.TXT, E", [](const TempDir& dir) { GameWith(dir, {"BAR.TXT"}); }, Keys("e"),
       "GAME/LOGNOW.TXT: no such file. Press a key!"},
      {"a board that cannot be read, G",
       [](const TempDir& dir) {
         GameWith(dir, {"BAR.TXT"});
         Unreadable(dir.PathOf("GAME/BAR.TXT"));
       },
       Keys("g"), "GAME/BAR.TXT: permission denied. Press a key!"},
      {"a log with a read error, E",
       [](const TempDir& dir) {
         GameWith(dir, {});
         fs::create_symlink(kReadError, dir.PathOf("GAME/LOGNOW.TXT"));
       },
       Keys("e"),
       "GAME/LOGNOW.TXT: read error. Press a key!",
       {},
       true},
      {"a game directory that cannot be read, A",
       [](const TempDir& dir) {
         GameWith(dir, {"MAIL0.DAT"});
         Unreadable(dir.PathOf("GAME"));
       },
       Keys("a"), "GAME: permission denied. Press a key!"},
      {"a game directory that cannot be read, F",
       [](const TempDir& dir) {
         GameWith(dir, {"GARDEN.TXT"});
         Unreadable(dir.PathOf("GAME"));
       },
       Keys("f"), "GAME: permission denied. Press a key!"},
      {"a game directory that cannot be read, I",
       [](const TempDir& dir) {
         GameWith(dir, {"DIRT.TXT"});
         Unreadable(dir.PathOf("GAME"));
       },
       Keys("i"), "GAME: permission denied. Press a key!"},
      {"a game directory that cannot be read, B",
       [](const TempDir& dir) {
         GameWith(dir, {"PLAYER.DAT"});
         Unreadable(dir.PathOf("GAME"));
       },
       Keys("b"), "GAME: permission denied. Press a key!"},
      {"PLAYER.DAT with a read error, C",
       [](const TempDir& dir) {
         GameWith(dir, {});
         fs::create_symlink(kReadError, dir.PathOf("GAME/PLAYER.DAT"));
       },
       Keys("c"),
       "GAME/PLAYER.DAT: read error. Press a key!",
       {},
       true},
      {"a raw mail file that cannot be read, A",
       [](const TempDir& dir) {
         GameWith(dir, {"MAIL0.DAT"});
         Unreadable(dir.PathOf("GAME/MAIL0.DAT"));
       },
       {Key{'a', 0}, kEnter},
       "GAME/MAIL0.DAT: permission denied. Press a key!",
       {kEsc}},
      {"a player's mail that cannot be read, B",
       [](const TempDir& dir) {
         GameWith(dir, {"MAIL0.DAT"});
         dir.WriteFile("GAME/PLAYER.DAT", MakePlayerDat({{"Grimwald", "Edwin Marsh"}}));
         Unreadable(dir.PathOf("GAME/MAIL0.DAT"));
       },
       {Key{'b', 0}, kEnter},
       "GAME/MAIL0.DAT: permission denied. Press a key!",
       {F(3)}},
      {"a file typed in the any-file list that cannot be read, I",
       [](const TempDir& dir) {
         GameWith(dir, {"SECRET.TXT"});
         Unreadable(dir.PathOf("GAME/SECRET.TXT"));
       },
       [] {
         std::vector<Key> keys = Keys("iSECRET.TXT");
         keys.push_back(kEnter);
         return keys;
       }(),
       "GAME/SECRET.TXT: permission denied. Press a key!",
       {kEsc}},
      {"a directory typed in the any-file list that cannot be read, I",
       [](const TempDir& dir) {
         GameWith(dir, {"DIRT.TXT"});
         Unreadable(dir.MakeDir("GAME/LOCKED"));
       },
       [] {
         std::vector<Key> keys = Keys("iLOCKED");
         keys.push_back(kEnter);
         return keys;
       }(),
       "GAME/LOCKED: permission denied. Press a key!",
       {kEsc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The unprivileged user must reach the directory (and with it the working directory).
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    WorkingDir cwd(dir.path());
    c.setup(dir);
    std::string why;
    const std::optional<std::string> report =
        c.readError ? RunCase(c, dir) : AsUnprivileged([&] { return RunCase(c, dir); }, why);
    // Put back what the case took away, so that the directory can be removed.
    for (const auto& entry : fs::recursive_directory_iterator(
             dir.path(), fs::directory_options::skip_permission_denied)) {
      if (!entry.is_symlink()) chmod(entry.path().c_str(), 0755);
    }
    for (const char* name : {"GAME", "INKPEEK.CFG"}) chmod(dir.PathOf(name).c_str(), 0755);
    if (!report) GTEST_SKIP() << why;
    EXPECT_EQ(*report, c.said);
  }
}

// What cannot be read is never written over: J says so and leaves the file as it was.
TEST(RefusalsTest, AConfigurationThatCannotBeReadIsNeverSaved) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  WorkingDir cwd(dir.path());
  WriteConfig(dir, "/srv/lord");
  const std::string before = dir.ReadFile("INKPEEK.CFG");
  Unreadable(dir.PathOf("INKPEEK.CFG"));
  const Case j{"J", {}, Keys("j"), "", {}};
  std::string why;
  const std::optional<std::string> report = AsUnprivileged([&] { return RunCase(j, dir); }, why);
  chmod(dir.PathOf("INKPEEK.CFG").c_str(), 0644);
  if (!report) GTEST_SKIP() << why;
  EXPECT_EQ(*report, "INKPEEK.CFG: permission denied. The settings cannot be saved. Press a key!");
  EXPECT_EQ(dir.ReadFile("INKPEEK.CFG"), before);
}

}  // namespace
}  // namespace inkpeek
