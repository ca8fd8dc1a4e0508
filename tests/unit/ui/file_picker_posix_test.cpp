#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/work_dir.h"
#include "ui/file_picker.h"
#include "unit/ui/any_list_options.h"

// Names as a POSIX host holds them: any bytes, UTF-8 or not, and "." and ".." worked out by
// the directories the system lists.
namespace inkpeek::ui {
namespace {

using namespace inkpeek::testing;

using namespace testlayout;

// The names of the long view's rows, top to bottom.
std::vector<std::string> LongNames(const Screen& s) {
  std::vector<std::string> out;
  for (int y = kAnyY1 + 1; y <= kAnyY1 + kAnyRows; ++y) {
    const std::string name = StripChar('B', ' ', RowText(s, y, kAnyX1 + 2, kAnyX1 + 26));
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

class FilePickerNamesTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptedTerminal term;
  Kit kit{term};
  std::vector<Screen> seen;  // the screen at each key
  PickedFile picked;

  void SetUp() override {
    term.beforeKey = [this](std::size_t, const Screen& s) { seen.push_back(s); };
  }
};

// A host name is shown by its characters when it is UTF-8, one cell each: the code page 437
// letter where there is one (also for an accent written after its letter), else one stand-in;
// any other name a glyph a byte, as before. Shown in the list and the directory in its title;
// the host's bytes are what is chosen.
TEST_F(FilePickerNamesTest, NamesShowTheirCharactersAndChooseTheirBytes) {
  struct Case {
    const char* label;
    std::string host;   // the name on disk
    std::string shown;  // its cells
  };
  const Case cases[] = {
      {"accented letters", "\u00E9t\u00E9.txt", "\x82t\x82.txt"},
      {"accents after their letters", "e\u0301te\u0301.txt", "\x82t\x82.txt"},
      {"capitals, sharp s, a half", "\u00C4rger\u00DF\u00BD", "\x8Erger\xE1\xAB"},
      {"letters code page 437 lacks", "\u65E5\u672C.txt", "??.txt"},
      {"beyond the basic plane", "\U0001F409.txt", "?.txt"},
      {"an accent the page lacks", "\u00C3-x\u0303.txt", "?-?.txt"},
      {"a turn of the writing direction", "\u202Eevil.txt", "?evil.txt"},
      {"code page 437 bytes", "\x82t\x82.txt", "\x82t\x82.txt"},
      {"broken UTF-8", "\xC3(\xA9.txt", "\xC3(\xA9.txt"},
      {"ASCII", "plain.txt", "plain.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string prefix = "D" + std::to_string(&c - cases) + "-";
    const std::string sub = prefix + c.host;
    std::error_code made;
    std::filesystem::create_directories(dir.PathOf(sub), made);
    if (made) GTEST_SKIP() << "this file system takes no such name: " << made.message();
    dir.WriteFile(sub + "/" + c.host, "x");
    seen.clear();
    term.Add(kDown);
    term.Add(kEnter);
    picked = PickFile(kit, AnyOptions(), dir.PathOf(sub), "*.*");
    EXPECT_EQ(picked.path, dir.PathOf(sub + "/" + c.host));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(LongNames(seen[0]), (std::vector<std::string>{"..", c.shown})) << ScreenDump(seen[0]);
    EXPECT_NE(FindOnRow(seen[0], kAnyY1, "/" + prefix + c.shown + " "), 0) << ScreenDump(seen[0]);
  }
}

// The sysop types what the list shows, in code page 437: a name that is UTF-8 on disk is found
// by it; a name held in those very bytes is still found first.
TEST_F(FilePickerNamesTest, TypedNamesOpenTheFileTheyShow) {
  const std::string utf8 = "\u00E9t\u00E9.txt";
  const std::string cp437 = "\x82t\x82.txt";
  struct Case {
    const char* label;
    std::vector<std::string> onDisk;
    std::string typed;
    std::string chosen;  // as on disk
  };
  const Case cases[] = {
      {"UTF-8 on disk", {utf8}, cp437, utf8},
      {"both: the bytes typed", {utf8, cp437}, cp437, cp437},
      {"code page 437 on disk", {cp437}, cp437, cp437},
      {"a directory on the way", {"\u00E0/" + utf8}, "\x85/" + cp437, "\u00E0/" + utf8},
      {"nothing there: as typed", {}, cp437, cp437},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string sub = "T" + std::to_string(n++);
    dir.MakeDir(sub);
    for (const std::string& name : c.onDisk) dir.WriteFile(sub + "/" + name, "x");
    std::vector<Key> keys = Keys(c.typed);
    keys.push_back(kEnter);
    term.Add(std::move(keys));
    picked = PickFile(kit, AnyOptions(), dir.PathOf(sub), "*.*");
    EXPECT_EQ(picked.code, PickFileCode::kChosen);
    EXPECT_EQ(picked.path, dir.PathOf(sub + "/" + c.chosen));
  }
  // A directory typed so is entered.
  dir.WriteFile("T9/\u00E0/INNER.TXT", "i");
  seen.clear();
  term.Add(Keys("\x85"));
  term.Add({kEnter, kEsc});
  picked = PickFile(kit, AnyOptions(), dir.PathOf("T9"), "*.*");
  EXPECT_EQ(LongNames(seen.back()), (std::vector<std::string>{"..", "INNER.TXT"}))
      << ScreenDump(seen.back());
}

// A typed mask takes the names as the list shows them: a letter typed in code page 437 finds
// the UTF-8 names it shows in (written either way), the names held in those very bytes too,
// and '?' is one character as shown.
TEST_F(FilePickerNamesTest, TypedMasksListTheNamesAsTheyShow) {
  struct Case {
    const char* label;
    std::vector<std::string> onDisk;
    std::string typed;
    std::vector<std::string> listed;  // as shown, after ".."
  };
  const Case cases[] = {
      {"a letter, then a star", {"\u00E9t\u00E9.txt", "ete.txt"}, "\x82*", {"\x82t\x82.txt"}},
      {"a star, then a letter", {"caf\u00E9.txt", "cafe.txt"}, "*\x82.txt", {"caf\x82.txt"}},
      {"an accent after its letter", {"e\u0301t.txt", "et.txt"}, "\x82*", {"\x82t.txt"}},
      {"code page 437 on disk", {"\x82t.txt", "et.txt"}, "\x82*", {"\x82t.txt"}},
      {"one ? for one letter shown", {"\u00E9.txt", "ab.txt"}, "?.txt", {"\x82.txt"}},
      {"ASCII, as before", {"\u00E9t\u00E9.txt", "plain.txt"}, "p*", {"plain.txt"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string sub = "M" + std::to_string(n++);
    dir.MakeDir(sub);
    for (const std::string& name : c.onDisk) dir.WriteFile(sub + "/" + name, "x");
    seen.clear();
    term.Add(Keys(c.typed));
    term.Add({kEnter, kEsc});
    picked = PickFile(kit, AnyOptions(), dir.PathOf(sub), "*.*");
    std::vector<std::string> listed{".."};
    listed.insert(listed.end(), c.listed.begin(), c.listed.end());
    EXPECT_EQ(LongNames(seen.back()), listed) << ScreenDump(seen.back());
  }
}

// A title names the directory listed, however the way there went: "." and ".." are the
// directories they stand for.
TEST_F(FilePickerNamesTest, TitlesNameDirectoriesNotDots) {
  dir.WriteFile("GAME/SUB/INNER.TXT", "i");
  const std::string top = std::filesystem::canonical(dir.path()).string();
  WorkingDir cwd(dir.PathOf("GAME"));
  struct Case {
    std::string start;
    std::vector<Key> keys;
    std::string title;
  };
  const Case cases[] = {
      {dir.PathOf("GAME/SUB/.."), {}, top + "/GAME"},
      {dir.PathOf("GAME/./SUB"), {}, top + "/GAME/SUB"},
      {".", {}, top + "/GAME"},
      {"SUB", {}, "SUB"},  // no dots: as given
      {"SUB", {Alt('b')}, top + "/GAME"},
      {"SUB", {Alt('b'), Alt('b')}, top},
      {"SUB", Keys("../..\r"), top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " and " + std::to_string(c.keys.size()) + " keys");
    seen.clear();
    term.Add(c.keys);
    term.Add(kEsc);
    picked = PickFile(kit, AnyOptions(), c.start, "*.*");
    const Screen& s = seen.back();
    EXPECT_NE(FindOnRow(s, kAnyY1, " " + LastChars(52, c.title) + " "), 0) << ScreenDump(s);
  }
}

}  // namespace
}  // namespace inkpeek::ui
