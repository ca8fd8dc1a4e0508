#include "viewer/file_choosers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/files.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/unusual_files.h"
#include "support/viewer_stage.h"

namespace inkpeek::viewer {
namespace {

using namespace inkpeek::testing;
using inkpeek::Screen;

std::string Trim(const std::string& s) {
  return ui::StripChar('B', ' ', s);
}

// What a screen shows: the viewer (its status row names the file), the mail list (its box at
// column 1), the any-file list (its box at column 13) or the size refusal.
bool IsViewerOf(const Screen& s, const std::string& path) {
  return FindOnRow(s, 24, "File: " + host::ShownPath(path)) == 1;
}
bool IsMailList(const Screen& s) {
  return s.At(1, 1).ch == 218 && s.At(16, 12).ch == 217;
}
bool IsAnyList(const Screen& s) {
  return s.At(13, 4).ch == 218 && s.At(70, 20).ch == 217;
}
bool IsTooBig(const Screen& s) {
  return FindOnRow(s, 13, "File is too big!  Slam any key!") == 26;
}

// Names in the mail list, top to bottom.
std::vector<std::string> MailNames(const Screen& s) {
  std::vector<std::string> out;
  for (int y = 2; y <= 11; ++y)
    if (const std::string n = Trim(RowText(s, y, 2, 15)); !n.empty()) out.push_back(n);
  return out;
}
// Names in the any-file list's long view, top to bottom.
std::vector<std::string> AnyNames(const Screen& s) {
  std::vector<std::string> out;
  for (int y = 5; y <= 19; ++y)
    if (const std::string n = Trim(RowText(s, y, 15, 39)); !n.empty()) out.push_back(n);
  return out;
}

// The name under the bar (white on red) in either list, or empty.
std::string BarIn(const Screen& s, int y1, int y2, int x1, int x2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (s.At(x, y).attr == Attr(15, 4) && s.At(x + 1, y).attr == Attr(15, 4)) {
        int end = x;
        while (end < x2 && s.At(end + 1, y).attr == Attr(15, 4)) ++end;
        return Trim(RowText(s, y, x, end));
      }
  return {};
}
std::string MailBar(const Screen& s) {
  return BarIn(s, 2, 11, 2, 15);
}
std::string AnyBar(const Screen& s) {
  return Trim(BarIn(s, 5, 19, 14, 69).substr(0, 25));
}

class ChooserTest : public ::testing::Test {
 protected:
  TempDir game;
  ScriptedTerminal term;
  testing::ViewerStage app{term};
  std::vector<Screen> seen;  // the screen at each key

  void SetUp() override {
    app.CurrentGameDir = game.path();
    term.beforeKey = [this](std::size_t, const Screen& s) { seen.push_back(s); };
  }
  void RunMail(std::vector<Key> keys) {
    term.Add(std::move(keys));
    ChooseMailFile(app.kit, app, "MAIL*.DAT", app.memory);
    EXPECT_EQ(term.KeysLeft(), 0u);
  }
  void RunAny(std::vector<Key> keys) {
    term.Add(std::move(keys));
    ChooseAnyFile(app.kit, app, "*.*", app.memory);
    EXPECT_EQ(term.KeysLeft(), 0u);
  }
  std::string Path(const std::string& name) const { return game.PathOf(name); }
};

TEST_F(ChooserTest, MailListHeaderAndOnlyMailFiles) {
  game.WriteFile("mail0.dat", "zero");
  game.WriteFile("MAIL1.DAT", "one");
  game.WriteFile("Mail2.Dat", "two");
  game.WriteFile("DIRT.TXT", "dirt");
  game.MakeDir("MAIL7.DAT");
  RunMail({Key{'m', 0}, Key{'a', 0}, kEsc});
  ASSERT_EQ(seen.size(), 3u);
  const Screen& s = seen[0];
  EXPECT_EQ(FindOnRow(s, 6, "Select the Lord mail file that you wish to spy on!"), 22)
      << ScreenDump(s);
  EXPECT_EQ(FindOnRow(s, 8, "Use the spacebar for more file info."), 29);
  EXPECT_TRUE(RowHasAttr(s, 6, 21, 72, Attr(15, 1)));
  EXPECT_EQ(s.At(20, 5).ch, 218);  // single-line frame
  EXPECT_EQ(s.At(73, 9).ch, 217);
  EXPECT_EQ(s.At(19, 6).ch, 219);   // and its shadow
  EXPECT_EQ(s.At(80, 25).ch, 177);  // on the shaded background
  EXPECT_TRUE(IsMailList(s));
  EXPECT_EQ(MailNames(s), (std::vector<std::string>{"mail0.dat", "MAIL1.DAT", "Mail2.Dat"}));
  // Typed letters change nothing.
  EXPECT_EQ(ScreenDump(seen[1]), ScreenDump(s));
  EXPECT_EQ(ScreenDump(seen[2]), ScreenDump(s));
  EXPECT_EQ(app.kit.SavedWindows(), 0);
}

TEST_F(ChooserTest, AnyFileListHeader) {
  game.WriteFile("DIRT.TXT", "dirt");
  RunAny({F(3)});
  const Screen& s = seen[0];
  EXPECT_EQ(FindOnRow(s, 2, "Press F1 for Help"), 32) << ScreenDump(s);
  EXPECT_EQ(FindOnRow(s, 23, "Warning! Things get hairy with big files!"), 20);
  EXPECT_TRUE(RowHasAttr(s, 2, 32, 48, Attr(15, 1)));
  EXPECT_TRUE(RowHasAttr(s, 23, 20, 60, Attr(15, 1)));
  EXPECT_EQ(s.At(31, 2).ch, 177);
  EXPECT_EQ(s.At(61, 23).ch, 177);
  EXPECT_TRUE(IsAnyList(s));
  EXPECT_EQ(AnyNames(s), (std::vector<std::string>{"..", "DIRT.TXT"}));
  EXPECT_EQ(RowText(s, 6, 41, 49), "        4");  // the long view: the size column
  EXPECT_EQ(Trim(RowText(s, 5, 41, 49)), "<DIR>");
}

TEST_F(ChooserTest, EscAndF3LeaveEitherListWithoutViewing) {
  game.WriteFile("MAIL0.DAT", "zero");
  for (Key leave : {kEsc, F(3)}) {
    seen.clear();
    RunMail({leave});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(IsMailList(seen[0]));
    seen.clear();
    RunAny({leave});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(IsAnyList(seen[0]));
  }
}

TEST_F(ChooserTest, SizeGuardAtTheLimit) {
  game.WriteFile("MAIL0.DAT", std::string(kMaxViewSize, 'a'));
  game.WriteFile("MAIL1.DAT", std::string(kMaxViewSize + 1, 'b'));
  // MAIL1 is refused and the list comes back with its header; MAIL0 is shown; Esc in the
  // viewer brings the list back; Esc there ends the chooser.
  RunMail({kDown, kEnter, Key{'k', 0}, kUp, kEnter, kEsc, kEsc});
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_TRUE(IsTooBig(seen[2])) << ScreenDump(seen[2]);
  EXPECT_TRUE(RowHasAttr(seen[2], 13, 26, 56, Attr(15, 4)));
  EXPECT_EQ(seen[2].At(25, 12).ch, 201);  // double-line box
  EXPECT_TRUE(IsMailList(seen[3]));
  EXPECT_FALSE(IsTooBig(seen[3]));
  EXPECT_EQ(FindOnRow(seen[3], 6, "Select the Lord mail file"), 22);
  EXPECT_TRUE(IsViewerOf(seen[5], Path("MAIL0.DAT"))) << ScreenDump(seen[5]);
  EXPECT_TRUE(IsMailList(seen[6]));

  app.ViewFile = Path("MAIL1.DAT");
  term.Add(kEnter);
  EXPECT_FALSE(FileSizeOk(app.kit, app.ViewFile));
  for (const std::string& name : {Path("MAIL0.DAT"), Path("NOPE.DAT"), std::string()}) {
    app.ViewFile = name;
    EXPECT_TRUE(FileSizeOk(app.kit, app.ViewFile)) << name;
  }
}

TEST_F(ChooserTest, AnyFileListEntersASubdirectoryAndComesBack) {
  game.WriteFile("DIRT.TXT", "dirt");
  game.WriteFile("SUB/INNER.TXT", "inner");
  RunAny({
      kDown,
      kEnter,    // into SUB
      kEnter,    // ".." back to the game directory, bar on SUB
      kEnter,    // into SUB again
      Alt('b'),  // back up with Alt-B
      kEnter,
      kDown,
      kEnter,  // into SUB and view INNER.TXT
      kEsc,    // the viewer: the list comes back in SUB, where the file is
      kEsc,
  });
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(AnyNames(seen[0]), (std::vector<std::string>{"..", "SUB", "DIRT.TXT"}));
  EXPECT_EQ(AnyNames(seen[2]), (std::vector<std::string>{"..", "INNER.TXT"}));
  EXPECT_EQ(AnyNames(seen[3]), AnyNames(seen[0]));
  EXPECT_EQ(AnyNames(seen[4]), AnyNames(seen[2]));
  EXPECT_EQ(AnyNames(seen[5]), AnyNames(seen[0]));
  EXPECT_TRUE(IsViewerOf(seen[8], Path("SUB/INNER.TXT"))) << ScreenDump(seen[8]);
  EXPECT_EQ(AnyNames(seen[9]), AnyNames(seen[2]));
  EXPECT_EQ(AnyBar(seen[9]), "INNER.TXT");
}

// After a file is viewed or refused as too big, its list comes back as the sysop left it: in
// the directory it was in, the bar on the file, the rows scrolled as they were, in the view
// and the order chosen. A new run of the chooser starts at the top of the game directory.
TEST_F(ChooserTest, BothListsComeBackWithTheBarOnTheFile) {
  for (int i = 0; i < 4; ++i) game.WriteFile("MAIL" + std::to_string(i) + ".DAT", "mail");
  game.WriteFile("MAIL9.DAT", std::string(kMaxViewSize + 1, 'b'));
  RunMail({kDown, kDown, kEnter, kEsc, kEnd, kEnter, Key{'k', 0}, kEsc});
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_TRUE(IsViewerOf(seen[3], Path("MAIL2.DAT"))) << ScreenDump(seen[3]);
  EXPECT_EQ(MailBar(seen[4]), "MAIL2.DAT") << ScreenDump(seen[4]);
  EXPECT_TRUE(IsTooBig(seen[6]));
  EXPECT_EQ(MailBar(seen[7]), "MAIL9.DAT") << ScreenDump(seen[7]);

  seen.clear();
  for (int i = 0; i < 30; ++i) game.WriteFile("SUB/F" + std::to_string(10 + i) + ".TXT", "f");
  game.WriteFile("SUB/BIG.TXT", std::string(kMaxViewSize + 1, 'b'));
  RunAny({kDown, kEnter,         // into SUB
          Key{' ', 0},           // the short view, four names a row
          Alt('r'),              // the other way round
          kPgDn, kLeft, kEnter,  // the last entry, then the one before: F10.TXT
          kEsc,                  // the viewer
          kEnd, kEnter, kEsc,    // BIG.TXT, too big
          kEsc});
  ASSERT_EQ(seen.size(), 12u);
  const Screen& before = seen[6];
  EXPECT_TRUE(IsViewerOf(seen[7], Path("SUB/F10.TXT"))) << ScreenDump(seen[7]);
  EXPECT_EQ(BarIn(before, 5, 19, 14, 69), "F10.TXT");
  EXPECT_EQ(ScreenDump(seen[8]), ScreenDump(before));
  EXPECT_EQ(BarIn(seen[8], 5, 19, 14, 69), "F10.TXT");
  EXPECT_TRUE(IsTooBig(seen[10]));
  EXPECT_EQ(BarIn(seen[11], 5, 19, 14, 69), "BIG.TXT") << ScreenDump(seen[11]);
  EXPECT_EQ(FindOnRow(seen[11], 5, "..\\"), 15) << "still the short view, in SUB";

  seen.clear();
  RunAny({kEsc});
  EXPECT_EQ(AnyBar(seen[0]), "..");
  ASSERT_GE(AnyNames(seen[0]).size(), 2u);
  EXPECT_EQ(AnyNames(seen[0])[1], "SUB");
}

// A window resized while a box stands over a list (a file refused as too big, a directory
// that cannot be entered) has the list laid out at its new size as soon as the box is closed,
// the bar where it was and nothing drawn at the old size in between.
TEST_F(ChooserTest, AResizeUnderABoxLaysTheListOutWhenTheBoxCloses) {
  game.WriteFile("MAIL0.DAT", "zero");
  game.WriteFile("MAIL1.DAT", std::string(kMaxViewSize + 1, 'b'));
  constexpr ScreenSize kGrown{100, 40};
  constexpr int dx = 10, dy = 15;  // how far the lists move right and grow down in it
  struct Case {
    const char* label;
    bool mail;
    Key toBox;  // from the first entry
    std::string bar;
  };
  const Case cases[] = {
      {"mail list, too big", true, kDown, "MAIL1.DAT"},
      {"any-file list, too big", false, kEnd, "MAIL1.DAT"},
      {"any-file list, a directory gone", false, kDown, "SUB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    game.MakeDir("SUB");
    term.window = ScreenSize{};
    seen.clear();
    bool boxClosed = false;
    std::vector<ScreenSize> afterBox;  // the sizes presented once the box was closed
    // The script's steps are counted across the cases: the reads of this one are counted here.
    term.beforeKey = [&](std::size_t, const Screen& s) {
      seen.push_back(s);
      if (seen.size() == 2) std::filesystem::remove_all(game.PathOf("SUB"));
      if (seen.size() == 4) boxClosed = true;
    };
    term.onPresent = [&](const Screen& s) {
      if (boxClosed) afterBox.push_back(s.Size());
    };
    term.Add(c.toBox);
    term.Add(kEnter);
    term.Add(Resize{kGrown});
    term.Add(Key{'k', 0});
    term.Add(kEsc);
    if (c.mail)
      ChooseMailFile(app.kit, app, "MAIL*.DAT", app.memory);
    else
      ChooseAnyFile(app.kit, app, "*.*", app.memory);
    EXPECT_EQ(term.KeysLeft(), 0u);
    ASSERT_EQ(seen.size(), 5u);
    const bool told =
        IsTooBig(seen[3]) || RowText(seen[3], 12).find("Press a key!") != std::string::npos;
    EXPECT_TRUE(told) << ScreenDump(seen[3]);
    const Screen& s = seen[4];
    ASSERT_EQ(s.Size(), kGrown) << ScreenDump(s);
    for (const ScreenSize& size : afterBox) EXPECT_EQ(size, kGrown);
    if (c.mail) {
      EXPECT_EQ(FindOnRow(s, 6, "Select the Lord mail file"), 22 + dx) << ScreenDump(s);
      EXPECT_EQ(s.At(1 + dx, 1).ch, 218);
      EXPECT_EQ(s.At(16 + dx, 12 + dy).ch, 217);
      EXPECT_EQ(BarIn(s, 2, 11 + dy, 2 + dx, 15 + dx), c.bar);
    } else {
      EXPECT_EQ(s.At(13 + dx, 4).ch, 218) << ScreenDump(s);
      EXPECT_EQ(s.At(70 + dx, 20 + dy).ch, 217);
      EXPECT_EQ(Trim(BarIn(s, 5, 19 + dy, 14 + dx, 69 + dx).substr(0, 25)), c.bar);
    }
  }
}

TEST_F(ChooserTest, AListWhoseDirectoryWentComesBackInTheGameDirectory) {
  const std::string keptName = testing::WhyHeldFilesKeepTheirName();
  if (!keptName.empty()) GTEST_SKIP() << keptName;
  game.WriteFile("DIRT.TXT", "dirt");
  game.WriteFile("SUB/INNER.TXT", "inner");
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    seen.push_back(s);
    if (i == 4) std::filesystem::remove_all(game.PathOf("SUB"));
  };
  RunAny({kDown, kEnter, kDown, kEnter, kEsc, kEsc});
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_TRUE(IsViewerOf(seen[4], Path("SUB/INNER.TXT")));
  EXPECT_EQ(AnyNames(seen[5]), (std::vector<std::string>{"..", "DIRT.TXT"}));
}

TEST_F(ChooserTest, TypedNamesGoToTheViewer) {
  game.WriteFile("DIRT.TXT", "dirt");
  // A name that does not exist passes the guard, the viewer returns at once and the list
  // comes back; an existing one is shown.
  std::vector<Key> keys = Keys("nope.txt");
  keys.push_back(kEnter);
  for (Key k : Keys("dirt.txt")) keys.push_back(k);
  keys.push_back(kEnter);
  keys.push_back(kEsc);  // the viewer
  keys.push_back(kEsc);  // the list
  RunAny(keys);
  ASSERT_EQ(seen.size(), 20u);
  EXPECT_TRUE(IsAnyList(seen[9])) << ScreenDump(seen[9]);
  for (const Screen& s : seen) EXPECT_FALSE(IsTooBig(s));
  EXPECT_TRUE(IsViewerOf(seen[18], Path("dirt.txt"))) << ScreenDump(seen[18]);
  EXPECT_TRUE(IsAnyList(seen[19]));
}

// Typing the name of a directory once ended the program with a run-time error: now the list
// goes there and the sysop leaves it with Esc, back at the main menu.
TEST_F(ChooserTest, TypedDirectoriesAndPipesKeepTheSysopInTheList) {
  game.WriteFile("NEWS/INNER.TXT", "inner");
  std::vector<std::string> typedNames{".", "..", "NEWS", "NEWS\\", "/"};
  for (const testing::UnusualFile& unusual : testing::UnusualFiles()) {
    typedNames.push_back("UNUSUAL" + std::to_string(typedNames.size()) + ".TXT");
    ASSERT_TRUE(unusual.make(Path(typedNames.back()))) << unusual.what;
  }
  for (const std::string& typed : typedNames) {
    SCOPED_TRACE(typed);
    seen.clear();
    std::vector<Key> keys = Keys(typed);
    keys.push_back(kEnter);
    keys.push_back(kEsc);
    EXPECT_NO_THROW(RunAny(keys));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(IsAnyList(seen.back())) << ScreenDump(seen.back());
    for (const Screen& s : seen) EXPECT_EQ(FindOnRow(s, 24, "File: "), 0);
  }
}

// The mail files come in the order of their numbers, and where the view has room (zoomed, one
// file a row) each shows its player's handle, read afresh for each listing; the game's own
// screens at 80 x 25 stay as they were.
TEST_F(ChooserTest, MailListInNumberOrderWithItsPlayers) {
  for (const char* name : {"MAIL10.DAT", "MAIL2.DAT", "MAIL02.DAT", "MAIL1.DAT", "MAIL0.DAT"})
    game.WriteFile(name, "mail");
  int reads = 0;
  const MailOwners owners = [&reads] {
    ++reads;
    return std::vector<std::string>{"Ann", "", reads == 1 ? "Bob" : "Cy"};
  };
  term.Add({Key{' ', 0}, Alt('z'), kEnter, kEsc, kEsc});
  ChooseMailFile(app.kit, app, "MAIL*.DAT", app.memory, owners);
  EXPECT_EQ(term.KeysLeft(), 0u);
  EXPECT_EQ(reads, 2);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_TRUE(IsMailList(seen[0]));
  EXPECT_EQ(MailNames(seen[0]), (std::vector<std::string>{"MAIL0.DAT", "MAIL1.DAT", "MAIL02.DAT",
                                                          "MAIL2.DAT", "MAIL10.DAT"}));
  const auto zoomedRows = [](const Screen& s) {
    std::vector<std::string> rows;
    for (int y = 2; y <= 6; ++y) rows.push_back(Trim(RowText(s, y, 3, 49)));
    return rows;
  };
  // MAIL02.DAT is no name the game gives a player's mail; MAIL10.DAT's player is not there.
  EXPECT_EQ(zoomedRows(seen[2]),
            (std::vector<std::string>{"MAIL0.DAT   Ann", "MAIL1.DAT", "MAIL02.DAT",
                                      "MAIL2.DAT   Bob", "MAIL10.DAT"}))
      << ScreenDump(seen[2]);
  EXPECT_TRUE(IsViewerOf(seen[3], Path("MAIL0.DAT"))) << ScreenDump(seen[3]);
  EXPECT_EQ(zoomedRows(seen[4])[3], "MAIL2.DAT   Cy") << ScreenDump(seen[4]);
}

TEST_F(ChooserTest, LastMailFileDeletedWhileViewedEndsTheChooser) {
  const std::string mail = game.WriteFile("MAIL0.DAT", "hello");
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    seen.push_back(s);
    if (i == 1) std::filesystem::remove(mail);
  };
  RunMail({kEnter, kEsc});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(IsViewerOf(seen[1], Path("MAIL0.DAT"))) << ScreenDump(seen[1]);
}

// No mail file to list ends the mail chooser without a word, as the last one deleted does; a
// game directory that is not there is said before the chooser ends.
TEST_F(ChooserTest, NoMailFileEndsWithoutAKeyAMissingDirectoryIsSaid) {
  game.WriteFile("DIRT.TXT", "dirt");
  RunMail({});
  EXPECT_TRUE(seen.empty());
  app.CurrentGameDir = game.PathOf("missing");
  for (const bool mail : {true, false}) {
    SCOPED_TRACE(mail ? "mail" : "any file");
    seen.clear();
    std::string said;
    term.beforeKey = [&](std::size_t, const Screen& s) {
      seen.push_back(s);
      said = RowText(s, 12);
    };
    if (mail) {
      RunMail({kEnter});
    } else {
      RunAny({kEnter});
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(said.find(" " + host::ShownPath(game.PathOf("missing")) +
                        ": no such directory. Press a key! "),
              std::string::npos)
        << said;
  }
}

}  // namespace
}  // namespace inkpeek::viewer
