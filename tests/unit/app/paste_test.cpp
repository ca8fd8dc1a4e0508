// Pasting is not typing: text pasted into a field goes into it whole, however many lines it
// has, and leaves the field open; pasted anywhere else it is dropped with one bell and acts as
// no key. Run through the whole program, from the main menu to each field and list.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/work_dir.h"

namespace inkpeek {
namespace {

using namespace inkpeek::testing;

// Every row of the screen as its bytes, one after another.
std::string WholeScreen(const Screen& s) {
  std::string out;
  for (int y = 1; y <= kScreenRows; ++y) out += RowText(s, y) + "\n";
  return out;
}

class PasteTest : public ::testing::Test {
 protected:
  PasteTest() {
    ConfigLines c;
    c.firstName = "Ann";
    c.gamePaths = {dir.PathOf("GAME"), "", ""};
    c.gameAliases = {"Main", "", ""};
    dir.WriteFile("INKPEEK.CFG", MakeConfigText(c));
    dir.WriteTextFile("GAME/DARKBAR.TXT", {"  `2Barak", "  `0Ale for all"});
    std::vector<std::string> log;
    for (int i = 1; i <= 60; ++i) log.push_back("line " + std::to_string(i));
    dir.WriteTextFile("GAME/LOGNOW.TXT", log);
    dir.WriteTextFile("GAME/DIRT.TXT", {"dirt"});
    dir.WriteTextFile("GAME/MAIL1.DAT", {"mail"});
    WritePlayerDat(dir.PathOf("GAME/PLAYER.DAT"), {{"Alpha", "Al Pha"}, {"Beta", "Be Ta"}});
  }

  // Runs the program on the script until it runs out.
  void Run() {
    App app(term);
    try {
      RunProgram(app);
    } catch (const InputEnded&) {
    }
  }

  TempDir dir;
  WorkingDir cwd{dir.path()};
  ScriptedTerminal term;
};

// The fields, each reached from the main menu; `shownBefore` is what the field holds before
// the paste.
struct Field {
  const char* name;
  std::vector<Key> reach;
  int width;
  std::string shownBefore;
  std::vector<Key> leave;  // after Enter, to where the text has its effect
  // What the field's text, once entered, did.
  std::function<void(const TempDir&, const std::string& text)> entered;
};

struct Pasted {
  const char* name;
  std::string text;
  std::string shown;  // in the field, before the field's width cuts it
};

TEST_F(PasteTest, APasteIntoAFieldGoesInWholeAndLeavesTheFieldOpen) {
  std::string digits;
  while (digits.size() < 200) digits += "0123456789";
  const std::vector<Pasted> pastes = {
      {"one line", "Hello there", "Hello there"},
      {"several lines", "one\r\ntwo\nthree\r", "one two three "},
      {"longer than the field", digits, digits},
      {"control bytes",
       "a\x1b[Ab\x07\x08\x03"
       "c\td\x7f",
       "a[Abc d"},
  };
  const std::vector<Field> fields = {
      {"the message field of posting",
       {CharKey('d'), CharKey('a'), CharKey('A')},
       75,
       "",
       {},
       [](const TempDir& d, const std::string& text) {
         EXPECT_NE(d.ReadFile("GAME/DARKBAR.TXT").find("  `0" + text + "\r\n"), std::string::npos)
             << d.ReadFile("GAME/DARKBAR.TXT");
       }},
      {"the made-up name of posting",
       {CharKey('d'), CharKey('a'), CharKey('K')},
       30,
       "",
       {},
       nullptr},
      {"a settings field",
       {CharKey('j'), CharKey('F')},
       54,
       "",
       {kEsc},  // leaves the settings, saving them
       [](const TempDir& d, const std::string& text) {
         // The configuration keeps 30 characters of a name.
         EXPECT_EQ(d.ReadFile("INKPEEK.CFG").rfind(text.substr(0, 30) + "\r\n", 0), 0u)
             << d.ReadFile("INKPEEK.CFG");
       }},
      {"the viewer's search", {CharKey('e'), CharKey('/')}, 72, "", {}, nullptr},
      {"the file list's typed name", {CharKey('i'), CharKey('G')}, 50, "G", {}, nullptr},
  };
  for (const Field& field : fields) {
    for (const Pasted& paste : pastes) {
      SCOPED_TRACE(std::string(field.name) + ", " + paste.name);
      term = ScriptedTerminal();
      term.Add(field.reach);
      term.Add(Paste{paste.text});
      // A key typed after the paste still goes into the field: the paste did not end it.
      term.Add(CharKey('Z'));
      term.Add(kEnter);
      term.Add(field.leave);
      std::string atEnter;
      int bellsAtEnter = -1;
      const std::size_t enterStep = field.reach.size() + 2;
      term.beforeKey = [&](std::size_t i, const Screen& s) {
        if (i != enterStep) return;
        atEnter = WholeScreen(s);
        bellsAtEnter = term.bells;
      };
      Run();

      const std::size_t room = static_cast<std::size_t>(field.width) - field.shownBefore.size();
      std::string text = paste.shown.substr(0, room);
      if (text.size() < room) text += 'Z';
      const std::string shown = field.shownBefore + text;
      EXPECT_NE(atEnter.find(shown), std::string::npos) << shown << "\n" << atEnter;
      if (paste.shown.size() >= room) {
        // Cut at the width: the field's next cell is no character of the paste.
        EXPECT_EQ(atEnter.find(shown + paste.shown[room]), std::string::npos) << atEnter;
      }
      EXPECT_EQ(bellsAtEnter, 0);
      if (field.entered) field.entered(dir, field.shownBefore + text);
    }
  }
}

// Anywhere but a field a paste is no key: the screen stays as it was, and one bell says the
// text went nowhere.
TEST_F(PasteTest, APasteOutsideAFieldIsDroppedWithOneBell) {
  struct Place {
    const char* name;
    std::vector<Key> reach;
    std::string pasted;  // what would act there if it were typed
  };
  const std::vector<Place> places = {
      {"the main menu", {}, "b\r"},
      {"the viewer", {CharKey('e')}, "Q/line\r"},
      {"a board's viewer", {CharKey('d')}, "aA\r"},
      {"the player list", {CharKey('b')}, "\x1b[B\r"},
      {"the raw mail list", {CharKey('a')}, "MAIL1.DAT\r"},
      {"the list of any file", {CharKey('i')}, "DIRT.TXT\r"},
      {"the settings screen", {CharKey('j')}, "F\r"},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    term = ScriptedTerminal();
    term.Add(place.reach);
    term.Add(Paste{place.pasted});
    term.Add(keys::kF1);  // a key after it, to see the screen the paste left
    const std::size_t pasteStep = place.reach.size();
    std::string before;
    std::string after;
    int bellsBefore = -1;
    int bellsAfter = -1;
    term.beforeKey = [&](std::size_t i, const Screen& s) {
      if (i == pasteStep) {
        before = WholeScreen(s);
        bellsBefore = term.bells;
      } else if (i == pasteStep + 1) {
        after = WholeScreen(s);
        bellsAfter = term.bells;
      }
    };
    Run();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after, before);
    EXPECT_EQ(bellsAfter - bellsBefore, 1);
  }
}

}  // namespace
}  // namespace inkpeek
