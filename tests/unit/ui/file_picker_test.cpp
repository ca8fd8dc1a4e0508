#include "ui/file_picker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/dos_names.h"
#include "host/files.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/unusual_files.h"
#include "unit/ui/any_list_options.h"

namespace inkpeek::ui {
namespace {

using namespace inkpeek::testing;

using namespace testlayout;

// The mail list's box: columns 1-16, rows 1-12, one name per row from column 3.

PickFileOptions MailOptions() {
  PickFileOptions o;
  o.left = 1;
  o.top = 1;
  o.rows = 10;
  o.shortColumns = 1;
  return o;
}

std::string Trim(std::string s) {
  return StripChar('B', ' ', s);
}

// The names of the long view's rows, top to bottom.
std::vector<std::string> LongNames(const Screen& s) {
  std::vector<std::string> out;
  for (int y = kAnyY1 + 1; y <= kAnyY1 + kAnyRows; ++y) {
    const std::string name = Trim(RowText(s, y, kAnyX1 + 2, kAnyX1 + 26));
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

// The row of the bar in the any-file box, or 0.
int BarRow(const Screen& s) {
  for (int y = kAnyY1 + 1; y <= kAnyY1 + kAnyRows; ++y)
    if (RowHasAttr(s, y, kAnyX1 + 1, kAnyX1 + 56, Attr(15, 4))) return y;
  return 0;
}

void SetMtime(const std::string& path, std::time_t t) {
  using namespace std::chrono;
  std::filesystem::last_write_time(path, file_clock::from_sys(system_clock::from_time_t(t)));
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class FilePickerTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptedTerminal term;
  Kit kit{term};
  std::vector<Screen> seen;  // the screen at each key

  void SetUp() override {
    term.beforeKey = [this](std::size_t, const Screen& s) { seen.push_back(s); };
  }

  std::string Pick(const PickFileOptions& options, std::vector<Key> keys,
                   std::string_view mask = "*.*", const std::optional<PickFilePlace>& from = {}) {
    term.Add(std::move(keys));
    picked = PickFile(kit, options, dir.path(), mask, from);
    code = picked.code;
    return picked.path;
  }

  PickFileCode code = PickFileCode::kNothing;
  PickedFile picked;
};

TEST_F(FilePickerTest, MailListShowsMatchingFilesInAnyCaseAndNoDirectories) {
  dir.WriteFile("Mail2.Dat", "c");
  dir.WriteFile("mail0.dat", "a");
  dir.WriteFile("MAIL1.DAT", "b");
  dir.WriteFile("NOTES.TXT", "n");
  dir.MakeDir("MAIL7.DAT");
  kit.FillArea(1, 1, 80, 25, 0, 1, 177);
  const Screen before = kit.screen;

  const std::string path = Pick(MailOptions(), {Key{'x', 0}, kDown, kEnter}, "MAIL*.DAT");

  EXPECT_EQ(code, PickFileCode::kChosen);
  EXPECT_EQ(path, dir.PathOf("MAIL1.DAT"));
  ASSERT_EQ(seen.size(), 3u);
  const Screen& s = seen[0];
  EXPECT_EQ(s.At(1, 1).ch, 218) << ScreenDump(s);
  EXPECT_EQ(s.At(16, 12).ch, 217);
  EXPECT_EQ(Trim(RowText(s, 2, 2, 15)), "mail0.dat");
  EXPECT_EQ(Trim(RowText(s, 3, 2, 15)), "MAIL1.DAT");
  EXPECT_EQ(Trim(RowText(s, 4, 2, 15)), "Mail2.Dat");
  EXPECT_EQ(Trim(RowText(s, 5, 2, 15)), "");
  EXPECT_TRUE(RowHasAttr(s, 2, 2, 15, Attr(15, 4)));  // the bar on the first name
  EXPECT_EQ(s.At(17, 2).ch, 177);                     // the box is no wider than the names
  // A typed letter opens nothing here.
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(FindOnRow(seen[1], y, "Enter filename"), 0);
  EXPECT_TRUE(RowHasAttr(seen[2], 3, 2, 15, Attr(15, 4)));
  // The screen under the list is back.
  EXPECT_EQ(ScreenDump(kit.screen), ScreenDump(before));
  EXPECT_EQ(kit.SavedWindows(), 0);
}

// A pick hands back where its list stood; a pick handed that place starts there.
TEST_F(FilePickerTest, APickStartsWhereTheLastOneStood) {
  for (int i = 0; i < 30; ++i) dir.WriteFile("SUB/F" + std::to_string(10 + i) + ".TXT", "f");
  dir.WriteFile("TOP.TXT", "t");
  // Into SUB, down the list past its first page, the size order, and F38.TXT chosen.
  EXPECT_EQ(Pick(AnyOptions(), {kDown, kEnter, kPgDn, kPgDn, kUp, Alt('s'), kEnter}),
            dir.PathOf("SUB/F38.TXT"));
  const PickFilePlace place = picked.place;
  EXPECT_EQ(place.dir, dir.PathOf("SUB"));
  EXPECT_EQ(place.barOn, "F38.TXT");
  EXPECT_EQ(place.sort, FileSort::kSize);
  EXPECT_TRUE(place.longView);
  const Screen left = seen.back();  // a copy: seen is cleared below

  struct Case {
    const char* name;
    PickFilePlace from;
    std::string bar;
    std::string second;  // the second name listed
  };
  PickFilePlace gone = place;
  gone.dir = dir.PathOf("GONE");
  PickFilePlace renamed = place;
  renamed.barOn = "NOPE.TXT";
  const Case cases[] = {
      {"as it was left", place, "F38.TXT", ""},
      {"its directory gone: the directory handed in", gone, "..", "SUB"},
      {"its entry gone: the first", renamed, "..", "F10.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    EXPECT_EQ(Pick(AnyOptions(), {kEsc}, "*.*", c.from), "");
    ASSERT_EQ(seen.size(), 1u);
    const int row = BarRow(seen[0]);
    ASSERT_NE(row, 0) << ScreenDump(seen[0]);
    EXPECT_EQ(Trim(RowText(seen[0], row, kAnyX1 + 2, kAnyX1 + 26)), c.bar);
    if (c.second.empty()) {
      EXPECT_EQ(ScreenDump(seen[0]), ScreenDump(left));
    } else {
      ASSERT_GE(LongNames(seen[0]).size(), 2u);
      EXPECT_EQ(LongNames(seen[0])[1], c.second);
    }
  }
}

TEST_F(FilePickerTest, EscAndF3LeaveWithCodeOne) {
  dir.WriteFile("A.TXT", "a");
  for (Key leave : {kEsc, F(3)}) {
    EXPECT_EQ(Pick(AnyOptions(), {kDown, leave}), "");
    EXPECT_EQ(code, PickFileCode::kLeft);
  }
  // Esc does nothing when the options say so; F3 still leaves.
  PickFileOptions o = MailOptions();
  o.escLeaves = false;
  EXPECT_EQ(Pick(o, {kEsc, F(3)}), "");
  EXPECT_EQ(code, PickFileCode::kLeft);
  EXPECT_EQ(term.KeysLeft(), 0u);
}

TEST_F(FilePickerTest, NothingToListAndUnreadableDirectory) {
  dir.WriteFile("A.TXT", "a");
  // No key is read: the script is empty and would throw.
  EXPECT_EQ(Pick(MailOptions(), {}, "MAIL*.DAT"), "");
  EXPECT_EQ(code, PickFileCode::kNothing);

  const PickedFile missing = PickFile(kit, AnyOptions(), dir.PathOf("missing"), "*.*");
  EXPECT_EQ(missing.path, "");
  EXPECT_EQ(missing.code, PickFileCode::kIoError);
  EXPECT_TRUE(seen.empty());
}

TEST_F(FilePickerTest, EmptyListStillTakesATypedName) {
  dir.WriteFile("A.TXT", "a");
  PickFileOptions o = AnyOptions();
  o.directories = false;
  EXPECT_EQ(Pick(o, {kEnter, kEsc}, "*.DAT"), "");
  EXPECT_EQ(code, PickFileCode::kLeft);
  EXPECT_NE(FindOnRow(seen[0], kAnyY1 + 1, "No files match"), 0) << ScreenDump(seen[0]);

  EXPECT_EQ(Pick(o, {Key{'b', 0}, Key{'.', 0}, kEnter}, "*.DAT"), dir.PathOf("b."));
  EXPECT_EQ(code, PickFileCode::kChosen);
}

TEST_F(FilePickerTest, TypedNameOrMask) {
  dir.WriteFile("A.TXT", "a");
  dir.WriteFile("B.DAT", "b");
  dir.WriteFile("C.TXT", "c");
  // The typed character is the entry's first; a plain name is returned even if missing.
  kit.HideCursor();
  EXPECT_EQ(Pick(AnyOptions(), {Key{'n', 0}, Key{'e', 0}, Key{'w', 0}, kEnter}), dir.PathOf("new"));
  EXPECT_EQ(code, PickFileCode::kChosen);
  const Screen& entry = seen[1];
  int promptRow = 0;
  for (int y = 1; y <= 25; ++y)
    if (FindOnRow(entry, y, std::string(kEnterFilenamePrompt)) != 0) promptRow = y;
  ASSERT_NE(promptRow, 0) << ScreenDump(entry);
  EXPECT_NE(FindOnRow(entry, promptRow + 1, "n\xFA\xFA"), 0);  // then the field's fill
  EXPECT_TRUE(entry.cursorVisible);
  EXPECT_FALSE(kit.screen.cursorVisible);  // hidden again, as it was before

  // Editing keys, then Esc back to the list, which still takes keys.
  seen.clear();
  EXPECT_EQ(Pick(AnyOptions(), {Key{'q', 0}, kEsc, kDown, kDown, kEnter}), dir.PathOf("B.DAT"));

  // A name with a wildcard becomes the mask.
  seen.clear();
  EXPECT_EQ(Pick(AnyOptions(), {Key{'*', 0}, Key{'.', 0}, Key{'t', 0}, Key{'x', 0}, Key{'t', 0},
                                kEnter, kDown, kDown, kEnter}),
            dir.PathOf("C.TXT"));
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(LongNames(seen[6]), (std::vector<std::string>{"..", "A.TXT", "C.TXT"}));

  // Backspace, Home and Del edit the entry; blanks around the name are dropped.
  EXPECT_EQ(Pick(AnyOptions(), {Key{'x', 0}, Key{'y', 0}, kBackspace, Key{'z', 0}, kHome, kDel,
                                Key{' ', 0}, kEnter}),
            dir.PathOf("z"));
}

TEST_F(FilePickerTest, DirectoriesAreListedFirstAndEntered) {
  dir.WriteFile("A.TXT", "a");
  dir.WriteFile("Sub/INNER.TXT", "i");
  dir.MakeDir("Zed");
  // Into Sub with Enter, back with "..", then in again with Alt-C and back with Alt-B: the bar
  // comes back on Sub. Then into Sub once more and choose its file.
  const std::string path =
      Pick(AnyOptions(), {kDown, kEnter, kEnter, Alt('c'), Alt('b'), kEnter, kDown, kEnter});
  EXPECT_EQ(path, dir.PathOf("Sub/INNER.TXT"));
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(LongNames(seen[0]), (std::vector<std::string>{"..", "Sub", "Zed", "A.TXT"}));
  EXPECT_NE(FindOnRow(seen[0], kAnyY1 + 2, "<DIR>"), 0);
  EXPECT_EQ(FindOnRow(seen[0], kAnyY1 + 4, "<DIR>"), 0);
  EXPECT_EQ(LongNames(seen[2]), (std::vector<std::string>{"..", "INNER.TXT"}));
  EXPECT_NE(FindOnRow(seen[2], kAnyY1, "Sub"), 0);  // the directory in the top frame
  EXPECT_EQ(BarRow(seen[3]), kAnyY1 + 2);           // back on Sub after ".."
  EXPECT_EQ(LongNames(seen[4]), (std::vector<std::string>{"..", "INNER.TXT"}));
  EXPECT_EQ(BarRow(seen[5]), kAnyY1 + 2);  // back on Sub after Alt-B

  // The short view marks directories with a trailing backslash.
  seen.clear();
  Pick(AnyOptions(), {Key{' ', 0}, kEsc});
  const Screen& s = seen[1];
  EXPECT_EQ(Trim(RowText(s, kAnyY1 + 1, kAnyX1 + 1, kAnyX1 + 14)), "..\\") << ScreenDump(s);
  EXPECT_EQ(Trim(RowText(s, kAnyY1 + 1, kAnyX1 + 15, kAnyX1 + 28)), "Sub\\");
  EXPECT_EQ(Trim(RowText(s, kAnyY1 + 1, kAnyX1 + 43, kAnyX1 + 56)), "A.TXT");

  // Without the directories option none is listed.
  seen.clear();
  PickFileOptions o = AnyOptions();
  o.directories = false;
  Pick(o, {kEsc});
  EXPECT_EQ(LongNames(seen[0]), (std::vector<std::string>{"A.TXT"}));
}

// A typed name of a directory is entered as Enter enters a listed one; a pipe or a device is
// no file to show: the bell, and the list stays. Either way the sysop is still in the list.
TEST_F(FilePickerTest, TypedDirectoriesAreEnteredAndPipesRingTheBell) {
  const std::string game = dir.MakeDir("GAME");
  dir.WriteFile("GAME/A.TXT", "a");
  dir.WriteFile("GAME/NEWS/INNER.TXT", "i");
  dir.MakeDir("OTHER");
  using Names = std::vector<std::string>;
  const Names gameNames{"..", "NEWS", "A.TXT"};
  struct Case {
    std::string typed;
    Names names;      // the list after the name was typed
    int barRow;       // 0: not looked at
    std::string top;  // in the top frame
    int bells;
  };
  std::vector<Case> cases = {
      {".", gameNames, kAnyY1 + 1, game, 0},
      {"..", {"..", "GAME", "OTHER"}, kAnyY1 + 2, dir.path(), 0},
      {"NEWS", {"..", "INNER.TXT"}, 0, game + "/NEWS", 0},
      {"NEWS\\", {"..", "INNER.TXT"}, 0, game + "/NEWS", 0},
      {"news/", {"..", "INNER.TXT"}, 0, game + "/news", 0},
      {"NEWS\\..", gameNames, kAnyY1 + 2, game, 0},
      {"../OTHER", {".."}, 0, dir.path() + "/OTHER", 0},
      {"/", {}, 0, " / ", 0},
  };
  for (const testing::UnusualFile& unusual : testing::UnusualFiles()) {
    const std::string name = "UNUSUAL" + std::to_string(cases.size());
    ASSERT_TRUE(unusual.make(game + "/" + name)) << unusual.what;
    cases.push_back({name, gameNames, 0, game, 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    seen.clear();
    term.bells = 0;
    std::vector<Key> keys = Keys(c.typed);
    keys.push_back(kEnter);
    keys.push_back(kEsc);
    term.Add(std::move(keys));
    picked = PickFile(kit, AnyOptions(), game, "*.*");
    code = picked.code;
    EXPECT_EQ(picked.path, "");
    EXPECT_EQ(code, PickFileCode::kLeft);
    EXPECT_EQ(term.KeysLeft(), 0u);
    EXPECT_EQ(term.bells, c.bells);
    const Screen& after = seen.back();
    if (!c.names.empty()) {
      EXPECT_EQ(LongNames(after), c.names) << ScreenDump(after);
    }
    if (c.barRow != 0) {
      EXPECT_EQ(BarRow(after), c.barRow) << ScreenDump(after);
    }
    EXPECT_NE(FindOnRow(after, kAnyY1, host::ShownPath(c.top)), 0) << ScreenDump(after);
  }
}

// A typed file is chosen as before, from the root when it starts with a separator.
TEST_F(FilePickerTest, ATypedPathFromTheRootIsChosen) {
  const std::string game = dir.MakeDir("GAME");
  dir.WriteFile("GAME/NEWS/INNER.TXT", "i");
  dir.MakeDir("OTHER");
  if (!host::IsSeparator(game.front()))
    GTEST_SKIP() << "a typed path that starts with a drive is taken as a name in the listed "
                    "directory";
  term.Add(Keys(game + "/NEWS/inner.txt"));
  term.Add(kEnter);
  picked = PickFile(kit, AnyOptions(), dir.path() + "/OTHER", "*.*");
  code = picked.code;
  EXPECT_EQ(picked.path, game + "/NEWS/inner.txt");
  EXPECT_EQ(code, PickFileCode::kChosen);
}

// The path handed back holds all of a long directory's name: cut, it names another file.
TEST_F(FilePickerTest, AChosenPathIsNeverCut) {
  const std::string deep = dir.MakeDir(std::string(90, 'd') + "/" + std::string(90, 'e'));
  dir.WriteFile(std::string(90, 'd') + "/" + std::string(90, 'e') + "/MAIL0.DAT", "m");
  term.Add(kEnter);
  picked = PickFile(kit, MailOptions(), deep, "MAIL*.DAT");
  code = picked.code;
  EXPECT_EQ(picked.path, deep + host::kPathSeparator + "MAIL0.DAT");
  EXPECT_EQ(code, PickFileCode::kChosen);
  // The top frame shows the directory's last characters.
  EXPECT_NE(FindOnRow(seen.back(), 1, std::string(10, 'e')), 0) << ScreenDump(seen.back());
}

TEST_F(FilePickerTest, SortKeysAndTheLongViewColumns) {
  const std::time_t t = LocalTime(2021, 3, 14, 15, 9);
  struct File {
    const char* name;
    int size;
    int minutes;  // after t
  };
  for (const File& f :
       {File{"alpha.ccc", 200, 1}, File{"Bravo.bbb", 100, 2}, File{"CHARLIE.aaa", 300, 0}}) {
    SetMtime(dir.WriteFile(f.name, std::string(static_cast<std::size_t>(f.size), 'x')),
             t + 60 * f.minutes);
  }
  std::vector<host::DirEntry> dosOrder;
  ASSERT_TRUE(host::ListDirectory(dir.path(), "*.*", false, dosOrder));

  struct Case {
    std::vector<Key> keys;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {{}, {"alpha.ccc", "Bravo.bbb", "CHARLIE.aaa"}},
      {{Alt('e')}, {"CHARLIE.aaa", "Bravo.bbb", "alpha.ccc"}},
      {{Alt('s')}, {"Bravo.bbb", "alpha.ccc", "CHARLIE.aaa"}},
      {{Alt('t')}, {"CHARLIE.aaa", "alpha.ccc", "Bravo.bbb"}},
      {{Alt('t'), Alt('r')}, {"Bravo.bbb", "alpha.ccc", "CHARLIE.aaa"}},
      {{Alt('s'), Alt('n'), Alt('r')}, {"CHARLIE.aaa", "Bravo.bbb", "alpha.ccc"}},
      {{Alt('o')}, {dosOrder[0].name, dosOrder[1].name, dosOrder[2].name}},
  };
  PickFileOptions o = AnyOptions();
  o.directories = false;
  for (const Case& c : cases) {
    seen.clear();
    std::vector<Key> keys = c.keys;
    keys.push_back(kEsc);
    Pick(o, keys);
    EXPECT_EQ(LongNames(seen.back()), c.order) << c.keys.size() << " keys";
  }

  const Screen& s = seen[0];
  // alpha.ccc: 200 bytes, 15:10.
  EXPECT_EQ(RowText(s, kAnyY1 + 1, kAnyX1 + 1, kAnyX1 + 56),
            " alpha.ccc                       200  03-14-2021  15:10 ");
  EXPECT_EQ(RowText(s, kAnyY1 + 3, kAnyX1 + 1, kAnyX1 + 56),
            " CHARLIE.aaa                     300  03-14-2021  15:09 ");

  // A sort keeps the bar on its file.
  EXPECT_EQ(Pick(o, {Alt('s'), kEnter}), dir.PathOf("alpha.ccc"));
  EXPECT_EQ(Pick(o, {kEnd, Alt('e'), kEnter}), dir.PathOf("CHARLIE.aaa"));
}

TEST_F(FilePickerTest, HelpAndZoomRestoreWhatTheyCover) {
  dir.WriteFile("A.TXT", "a");
  kit.FillArea(1, 1, 80, 25, 0, 1, 177);
  // A full window stack: the picker must not pop a window that is not its own.
  for (int i = 0; i < Kit::kMaxSavedWindows; ++i) kit.OpenWindow(1, 1, 3, 3, 7, 0, 1);
  kit.FillArea(1, 1, 80, 25, 0, 1, 177);
  const Screen before = kit.screen;
  Pick(AnyOptions(), {F(1), Key{'q', 0}, Alt('z'), Alt('z'), kEsc});
  ASSERT_EQ(seen.size(), 5u);
  bool helpShown = false;
  for (int y = 1; y <= 25; ++y)
    if (FindOnRow(seen[1], y, "Alt-N") != 0 && FindOnRow(seen[1], y, "sort by name") != 0)
      helpShown = true;
  EXPECT_TRUE(helpShown) << ScreenDump(seen[1]);
  EXPECT_EQ(ScreenDump(seen[2]), ScreenDump(seen[0]));  // any key closed the help
  // Zoomed: the box covers the whole screen.
  EXPECT_EQ(seen[3].At(1, 1).ch, 218) << ScreenDump(seen[3]);
  EXPECT_EQ(seen[3].At(80, 25).ch, 217);
  EXPECT_EQ(ScreenDump(seen[4]), ScreenDump(seen[0]));
  EXPECT_EQ(ScreenDump(kit.screen), ScreenDump(before));
  EXPECT_EQ(kit.SavedWindows(), Kit::kMaxSavedWindows);
}

// The F1 window is made from the list's table: a row added to it is listed and works, before
// the typed name that a character opens otherwise.
TEST_F(FilePickerTest, ARowAddedToTheKeyTableIsListedInTheHelpAndWorks) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) dir.WriteFile(name, "x");
  const PickFileOptions options = AnyOptions();
  KeyTable<FileListCommand> keys = FileListKeys(options);
  keys.insert(keys.begin(), {{CharKey('j')}, FileListCommand::kDown, "j", "down, for the test"});
  term.Add({F(1), Key{'q', 0}, Key{'j', 0}, Key{'j', 0}, kEnter});
  const PickedFile chosen = PickFile(kit, options, dir.path(), "*.*", std::nullopt, keys);
  EXPECT_EQ(chosen.path, dir.PathOf("B.TXT"));  // ".." is the first entry
  ASSERT_EQ(seen.size(), 5u);
  int row = 0;
  for (int y = 1; y <= 25; ++y)
    if (FindOnRow(seen[1], y, "down, for the test") != 0) row = y;
  ASSERT_NE(row, 0) << ScreenDump(seen[1]);
  // The first line, then the arrows' line; the key in the keys' column.
  EXPECT_NE(FindOnRow(seen[1], row + 1, "move the bar"), 0) << ScreenDump(seen[1]);
  EXPECT_EQ(FindOnRow(seen[1], row, "j"), FindOnRow(seen[1], row + 1, "Up Down"));
  // Without the row, j opens the typed name.
  term.Add({Key{'j', 0}, kEsc, kEsc});
  seen.clear();
  EXPECT_EQ(Pick(options, {}), "");
  EXPECT_NE(FindOnRow(seen[1], kAnyY1 + kAnyRows / 2, std::string(kEnterFilenamePrompt)), 0)
      << ScreenDump(seen[1]);
}

// Names compare their numbers by value where the options say so (the mail list), in every
// order that compares names; the others keep byte order.
TEST_F(FilePickerTest, NumbersInNamesSortByValue) {
  const char* names[] = {"MAIL10.DAT", "MAIL2.DAT", "MAIL1.DAT", "mail02.dat", "MAILBOX.DAT"};
  for (const char* name : names) dir.WriteFile(name, "same");
  const std::time_t t = LocalTime(2021, 3, 14, 15, 9);
  for (const char* name : names) SetMtime(dir.PathOf(name), t);
  std::vector<host::DirEntry> dosOrder;
  ASSERT_TRUE(host::ListDirectory(dir.path(), "MAIL*.DAT", false, dosOrder));
  using Names = std::vector<std::string>;
  const Names byValue{"MAIL1.DAT", "mail02.dat", "MAIL2.DAT", "MAIL10.DAT", "MAILBOX.DAT"};
  const Names reversed(byValue.rbegin(), byValue.rend());
  struct Case {
    bool numberOrder;
    std::vector<Key> keys;
    Names order;
  };
  const Case cases[] = {
      {true, {}, byValue},
      {true, {Alt('r')}, reversed},
      {true, {Alt('e')}, byValue},
      {true, {Alt('s')}, byValue},
      {true, {Alt('t')}, byValue},
      {true,
       {Alt('o')},
       {dosOrder[0].name, dosOrder[1].name, dosOrder[2].name, dosOrder[3].name, dosOrder[4].name}},
      {false, {}, {"mail02.dat", "MAIL1.DAT", "MAIL10.DAT", "MAIL2.DAT", "MAILBOX.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    PickFileOptions o = MailOptions();
    o.numberOrder = c.numberOrder;
    seen.clear();
    std::vector<Key> keys = c.keys;
    keys.push_back(kEsc);
    Pick(o, keys, "MAIL*.DAT");
    Names shown;
    for (int y = 2; y <= 11; ++y)
      if (const std::string n = Trim(RowText(seen.back(), y, 2, 15)); !n.empty())
        shown.push_back(n);
    EXPECT_EQ(shown, c.order);
  }
}

// Whose a file is stands beside its name where the view leaves room for it: in a zoomed long
// view, not in the mail list's own narrow box, whose screens stay as they were.
TEST_F(FilePickerTest, OwnersStandBesideNamesWhereThereIsRoom) {
  for (const char* name : {"MAIL0.DAT", "MAIL1.DAT", "MAIL10.DAT"}) dir.WriteFile(name, "m");
  PickFileOptions plain = MailOptions();
  PickFileOptions owned = MailOptions();
  owned.owner = [](const std::string& name) -> std::string {
    if (name == "MAIL0.DAT") return "Ann";
    if (name == "MAIL10.DAT") return std::string(40, 'z');
    return "";
  };
  struct Case {
    const char* label;
    std::vector<Key> keys;
    bool shown;
  };
  const Case cases[] = {
      {"short view", {}, false},
      {"long view", {Key{' ', 0}}, false},
      {"zoomed short view", {Alt('z')}, false},
      {"zoomed long view", {Key{' ', 0}, Alt('z')}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<Key> keys = c.keys;
    keys.push_back(kEsc);
    seen.clear();
    Pick(plain, keys, "MAIL*.DAT");
    const Screen without = seen.back();
    seen.clear();
    Pick(owned, keys, "MAIL*.DAT");
    const Screen& with = seen.back();
    if (!c.shown) {
      EXPECT_EQ(ScreenDump(with), ScreenDump(without));
      continue;
    }
    // The zoomed box is the whole screen: names from column 3, 47 columns for a name, the
    // owners two columns after the widest.
    EXPECT_EQ(RowText(with, 2, 3, 49), PadRight("MAIL0.DAT   Ann", 47, ' ')) << ScreenDump(with);
    EXPECT_EQ(RowText(with, 3, 3, 49), RowText(without, 3, 3, 49));
    EXPECT_EQ(RowText(with, 4, 3, 49), "MAIL10.DAT  " + std::string(34, 'z') + "~");
    EXPECT_EQ(RowText(with, 4, 50, 80), RowText(without, 4, 50, 80));  // size, date, time
    EXPECT_TRUE(RowHasAttr(with, 2, 2, 79, Attr(15, 4)));              // the bar over it all
  }
}

TEST_F(FilePickerTest, TwoThousandFilesScrollWithTheBar) {
  for (int i = 0; i < 2000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    dir.WriteFile(name, "");
  }
  PickFileOptions o = AnyOptions();
  o.directories = false;
  const auto start = std::chrono::steady_clock::now();
  const std::string path =
      Pick(o, {kEnd, kHome, kPgDn, kPgDn, kDown, Alt('r'), kPgUp, Key{' ', 0}, kEnd, kUp, kEnter});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(path, dir.PathOf("F0004.TXT"));  // reversed; the short view holds four names a row
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(BarRow(seen[0]), kAnyY1 + 1);
  EXPECT_EQ(BarRow(seen[1]), kAnyY1 + kAnyRows);
  EXPECT_EQ(LongNames(seen[1]).back(), "F1999.TXT");
  EXPECT_EQ(LongNames(seen[3]).front(), "F0015.TXT");
  EXPECT_EQ(LongNames(seen[5]).front(), "F0030.TXT");  // bar on F0031 after Down
  EXPECT_EQ(BarRow(seen[5]), kAnyY1 + 2);
  // Reversed, the bar stays on F0031 and is still on the screen.
  const int barRow = BarRow(seen[6]);
  ASSERT_NE(barRow, 0);
  EXPECT_EQ(Trim(RowText(seen[6], barRow, kAnyX1 + 2, kAnyX1 + 26)), "F0031.TXT");
  EXPECT_NE(BarRow(seen[7]), 0);
  std::cout << "[ figures  ] 2000 files: list, sort and " << seen.size() << " keys in "
            << std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() << " us\n";
}

}  // namespace
}  // namespace inkpeek::ui
