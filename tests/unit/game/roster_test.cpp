#include "game/roster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/io_error.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/session_stage.h"
#include "support/unusual_files.h"

namespace inkpeek::game {
namespace {

namespace fs = std::filesystem;
using testing::F;
using testing::kDown;
using testing::kEnd;
using testing::kEnter;
using testing::kEsc;
using testing::Key;
using testing::MakePlayerDat;
using testing::PlayerRecord;
using testing::RowText;
using testing::ScreenDump;
using testing::ScriptedTerminal;
using testing::TempDir;

std::vector<std::string> Handles(const std::vector<PlayerRecord>& records) {
  return ParseRoster(MakePlayerDat(records), true);
}
std::vector<std::string> RealNames(const std::vector<PlayerRecord>& records) {
  return ParseRoster(MakePlayerDat(records), false);
}
using Names = std::vector<std::string>;

TEST(ParseRosterTest, RecordsWhoseHandleIsXAreLeftOut) {
  const std::vector<PlayerRecord> three{
      {"Grimwald", "Edwin Marsh"}, {"X", "Gone Player"}, {"Tessaly", "Ann Holt"}};
  EXPECT_EQ(Handles(three), (Names{"Grimwald", "Tessaly"}));
  EXPECT_EQ(RealNames(three), (Names{"Edwin Marsh", "Ann Holt"}));

  struct Case {
    std::string handle;
    bool listed;
  };
  // A backtick takes the character after it, a backtick too; one at the end is dropped.
  const std::vector<Case> cases{
      {"X", false}, {"`2X", false}, {"`2X`0", false}, {"``X", false}, {"`xX", false}, {"X`", false},
      {"x", true},  {"X ", true},   {" X", true},     {"XX", true},   {"", true},
  };
  for (const Case& c : cases) {
    const Names names = Handles({{"A", "a"}, {c.handle, "b"}, {"C", "c"}});
    EXPECT_EQ(names.size(), c.listed ? 3u : 2u) << "handle \"" << c.handle << "\"";
    EXPECT_EQ(names.back(), "C");
  }
}

TEST(ParseRosterTest, HandlesLoseTheirColourCodesRealNamesKeepThem) {
  const std::vector<PlayerRecord> records{{"`2Grim`0wald", "`4Edwin `2Marsh"}};
  EXPECT_EQ(Handles(records), Names{"Grimwald"});
  EXPECT_EQ(RealNames(records), Names{"`4Edwin `2Marsh"});
}

TEST(ParseRosterTest, NamesAreCutTo60) {
  const std::string longName(214, 'r');  // as long as a record can hold
  std::string sixtyOne(60, 'a');
  sixtyOne += 'b';
  const Names names = RealNames({{"A", longName}, {"B", sixtyOne}, {"C", std::string(60, 'c')}});
  EXPECT_EQ(names, (Names{std::string(60, 'r'), std::string(60, 'a'), std::string(60, 'c')}));
}

TEST(ParseRosterTest, LengthBytesNeverReadPastTheirField) {
  // A handle length of 255 takes the 20 characters of the field, not the real name's length
  // byte after them.
  PlayerRecord handle{"Bob", "Robert Smith"};
  handle.handleLength = 255;
  const Names byHandle = Handles({handle});
  ASSERT_EQ(byHandle.size(), 1u);
  EXPECT_EQ(byHandle[0], "Bob" + std::string(17, '\0'));

  // A real-name length of 255 stops at the record's end; the record is the last byte of the
  // buffer, so a read past it shows under the sanitizers.
  PlayerRecord real{"Ann", std::string(214, 'z')};
  real.realNameLength = 255;
  const std::string one = testing::MakePlayerRecord(real);
  const std::vector<char> exact(one.begin(), one.end());
  const Names byReal = ParseRoster(std::string_view(exact.data(), exact.size()), false);
  EXPECT_EQ(byReal, Names{std::string(60, 'z')});

  // A short stated length is honoured even when more characters follow.
  PlayerRecord shortLen{"Longname", "Longer real name"};
  shortLen.handleLength = 4;
  shortLen.realNameLength = 6;
  EXPECT_EQ(Handles({shortLen}), Names{"Long"});
  EXPECT_EQ(RealNames({shortLen}), Names{"Longer"});
}

TEST(ParseRosterTest, AtMost255NamesAndNoPartialRecord) {
  std::vector<PlayerRecord> many;
  for (int i = 0; i < 300; ++i) many.push_back({i % 10 == 3 ? "X" : "P" + std::to_string(i), ""});
  const Names names = Handles(many);
  ASSERT_EQ(names.size(), 255u);
  EXPECT_EQ(names.front(), "P0");
  EXPECT_EQ(names[3], "P4");  // P3 was an X
  // Records 0..282 hold 28 X records: the 255th name is record 282's.
  EXPECT_EQ(names.back(), "P282");

  const std::string two = MakePlayerDat({{"One", "a"}, {"Two", "b"}});
  const std::string third = testing::MakePlayerRecord({"Three", "c"});
  for (std::size_t extra : {std::size_t{1}, std::size_t{100}, kPlayerRecordSize - 1}) {
    EXPECT_EQ(ParseRoster(two + third.substr(0, extra), true), (Names{"One", "Two"}))
        << extra << " bytes of a third record";
  }
  EXPECT_TRUE(ParseRoster(third.substr(0, 235), true).empty());
  EXPECT_TRUE(ParseRoster("", true).empty());
}

// A game directory with PLAYER.DAT and mail files, and an App looking at it.
class BrowseTest : public ::testing::Test {
 protected:
  void WritePlayers(const std::vector<PlayerRecord>& records) {
    dir.WriteFile("PLAYER.DAT", MakePlayerDat(records));
  }
  void WriteMail(int n, const std::vector<std::string>& lines) {
    dir.WriteTextFile("MAIL" + std::to_string(n) + ".DAT", lines);
  }
  std::string MailPath(int n) const { return dir.PathOf("MAIL" + std::to_string(n) + ".DAT"); }

  // Runs the browser on the keys; screens[i] is the screen the sysop saw at key i.
  void Browse(std::vector<Key> keys, bool byHandle = true) {
    term.Add(std::move(keys));
    term.beforeKey = [this](std::size_t, const Screen& s) { screens.push_back(s); };
    app.CurrentGameDir = dir.path();
    BrowseMailByPlayer(app.kit, app, byHandle, memory);
  }

  static bool Shows(const Screen& s, const std::string& text) {
    for (int y = 1; y <= kScreenRows; ++y)
      if (testing::FindOnRow(s, y, text)) return true;
    return false;
  }
  static bool InViewer(const Screen& s, const std::string& path) {
    return testing::FindOnRow(s, 24, "File: " + host::ShownPath(path)) == 1;
  }
  // The row of the list's bar (15 on 4 with the mark 26 before the name), or 0.
  static int BarRow(const Screen& s) {
    for (int y = 3; y <= 17; ++y)
      for (int x = 1; x <= kScreenCols; ++x)
        if (s.At(x, y).ch == 26 && s.At(x, y).attr == Attr(15, 4)) return y;
    return 0;
  }

  TempDir dir;
  ScriptedTerminal term;
  testing::SessionStage app{term};
  viewer::ViewerMemory memory;
  std::vector<Screen> screens;
};

TEST_F(BrowseTest, TheListOnTheBackground) {
  WritePlayers({{"`2Grimwald", "Edwin Marsh"}, {"X", "x"}, {"Tessaly", "Ann Holt"}});
  Browse({F(3)});
  ASSERT_EQ(screens.size(), 1u);
  const Screen& s = screens[0];
  EXPECT_EQ(s.At(1, 1).ch, 177) << ScreenDump(s);
  EXPECT_EQ(s.At(1, 1).attr, Attr(0, 1));
  EXPECT_EQ(s.At(80, 25).ch, 177);
  // "Press F3 to exit!" (17 long) from column 32 on row 20.
  EXPECT_EQ(testing::FindOnRow(s, 20, "Press F3 to exit!"), 32);
  EXPECT_TRUE(testing::RowHasAttr(s, 20, 32, 48, Attr(14, 1)));
  // Two names, "Grimwald" the longest: a box of 8 + 2 marks + 2 frame columns (35..46) from
  // row 2, two rows high.
  EXPECT_EQ(s.At(35, 2).ch, 218);
  EXPECT_EQ(s.At(46, 5).ch, 217);
  EXPECT_EQ(RowText(s, 3, 36, 45), "\x1aGrimwald ");
  EXPECT_EQ(RowText(s, 4, 36, 45), " Tessaly  ");
  EXPECT_EQ(s.At(40, 6).ch, 177);
}

TEST_F(BrowseTest, ChoosingTheSecondNameOpensMail1AndTheBarComesBack) {
  WritePlayers({{"Grimwald", "a"}, {"X", "b"}, {"Tessaly", "c"}});
  WriteMail(0, {"mail of the first"});
  WriteMail(1, {"`2Dear Tessaly,", "the dragon is back."});
  WriteMail(2, {"mail of the X record"});
  Browse({kDown, kEnter, kEsc, F(3)});
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_TRUE(InViewer(screens[2], MailPath(1))) << ScreenDump(screens[2]);
  EXPECT_TRUE(Shows(screens[2], "Dear Tessaly,")) << ScreenDump(screens[2]);
  EXPECT_TRUE(Shows(screens[2], "the dragon is back."));
  EXPECT_FALSE(Shows(screens[2], "`2"));
  // After the viewer: the list again, the bar on Tessaly.
  EXPECT_EQ(BarRow(screens[3]), 4) << ScreenDump(screens[3]);
  EXPECT_EQ(testing::FindOnRow(screens[3], 20, "Press F3 to exit!"), 32);
  EXPECT_EQ(term.KeysLeft(), 0u);
}

TEST_F(BrowseTest, EscInTheListOpensTheMailLikeEnter) {
  WritePlayers({{"Grimwald", "a"}, {"Tessaly", "c"}});
  WriteMail(0, {"first mail"});
  WriteMail(1, {"second mail"});
  Browse({kEsc, kEsc, kDown, kEsc, kEsc, F(3)});
  ASSERT_EQ(screens.size(), 6u);
  EXPECT_TRUE(InViewer(screens[1], MailPath(0))) << ScreenDump(screens[1]);
  EXPECT_TRUE(Shows(screens[1], "first mail"));
  EXPECT_EQ(BarRow(screens[2]), 3);
  EXPECT_TRUE(InViewer(screens[4], MailPath(1))) << ScreenDump(screens[4]);
  EXPECT_EQ(BarRow(screens[5]), 4);
}

TEST_F(BrowseTest, F3LeavesWithoutMailEvenOnAPlayerWithMail) {
  WritePlayers({{"Grimwald", "a"}, {"Tessaly", "c"}});
  WriteMail(0, {"first mail"});
  WriteMail(1, {"second mail"});
  Browse({kDown, F(3)});
  EXPECT_EQ(term.KeysLeft(), 0u);
  for (const Screen& s : screens) EXPECT_EQ(testing::FindOnRow(s, 24, "File: "), 0);
  EXPECT_EQ(testing::FindOnRow(term.last, 10, "Player has no mail"), 0);
}

TEST_F(BrowseTest, NoMailOrAnEmptyMailGivesTheMessageBox) {
  WritePlayers({{"Grimwald", "a"}, {"Tessaly", "c"}});
  dir.WriteFile("MAIL0.DAT", "");  // MAIL1.DAT is missing
  Browse({kEnter, Key{'x', 0}, kDown, kEnter, kEnter, F(3)});
  ASSERT_EQ(screens.size(), 6u);
  for (std::size_t at : {std::size_t{1}, std::size_t{4}}) {
    const Screen& s = screens[at];
    // The box from (22, 10): frame style 2, white on red, the text from column 23 of row 11.
    EXPECT_EQ(s.At(22, 10).ch, 201) << ScreenDump(s);
    EXPECT_EQ(s.At(57, 12).ch, 188);
    EXPECT_EQ(RowText(s, 11, 23, 56), " Player has no mail, press a key! ");
    EXPECT_TRUE(testing::RowHasAttr(s, 11, 22, 57, Attr(15, 4)));
    EXPECT_TRUE(testing::RowHasAttr(s, 10, 22, 57, Attr(15, 4)));
    EXPECT_EQ(testing::FindOnRow(s, 24, "File: "), 0);
  }
  // Any key closes the box and the list comes back with the bar where it was.
  EXPECT_EQ(BarRow(screens[2]), 3) << ScreenDump(screens[2]);
  EXPECT_EQ(screens[2].At(22, 10).ch, 177);
  EXPECT_EQ(BarRow(screens[5]), 4);
}

// A mail file that is a directory, a pipe or a device is no mail: the message box, never a
// run-time error and never a wait on the pipe.
TEST_F(BrowseTest, AMailNameThatIsNoFileIsNoMail) {
  WritePlayers({{"Grimwald", "a"}, {"Tessaly", "b"}, {"Ormond", "c"}});
  dir.MakeDir("MAIL0.DAT");
  // A pipe and a device where the host can make them; else those mail files are missing.
  int mail = 1;
  for (const testing::UnusualFile& unusual : testing::UnusualFiles()) {
    if (mail <= 2) {
      ASSERT_TRUE(unusual.make(MailPath(mail++))) << unusual.what;
    }
  }
  Browse({kEnter, Key{'x', 0}, kDown, kEnter, Key{'x', 0}, kDown, kEnter, Key{'x', 0}, F(3)});
  ASSERT_EQ(screens.size(), 9u);
  for (std::size_t at : {std::size_t{1}, std::size_t{4}, std::size_t{7}}) {
    EXPECT_EQ(RowText(screens[at], 11, 23, 56), " Player has no mail, press a key! ")
        << ScreenDump(screens[at]);
  }
}

TEST_F(BrowseTest, RealNamesShownAsStored) {
  const std::string longName = "`4Sir " + std::string(70, 'q');
  WritePlayers({{"Grimwald", longName}, {"Tessaly", "`2Ann Holt"}});
  Browse({F(3)}, false);
  ASSERT_EQ(screens.size(), 1u);
  // 60 characters and two marks: a box of 64 columns from column 9.
  const Screen& s = screens[0];
  EXPECT_EQ(s.At(9, 2).ch, 218) << ScreenDump(s);
  EXPECT_EQ(s.At(72, 2).ch, 191);
  EXPECT_EQ(RowText(s, 3, 11, 70), longName.substr(0, 60));
  EXPECT_EQ(RowText(s, 4, 11, 20), "`2Ann Holt");
}

TEST_F(BrowseTest, TheLast255thNameOpensMail254) {
  std::vector<PlayerRecord> many;
  for (int i = 0; i < 300; ++i) many.push_back({"P" + std::to_string(i), ""});
  WritePlayers(many);
  WriteMail(254, {"the last one listed"});
  Browse({kEnd, kEnter, kEsc, F(3)});
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_TRUE(InViewer(screens[2], MailPath(254))) << ScreenDump(screens[2]);
  EXPECT_EQ(testing::FindOnRow(screens[1], 17, "\x1aP254"), 38) << ScreenDump(screens[1]);
}

TEST_F(BrowseTest, NobodyToListReturnsAtOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> playerDat;
    // Puts something that is no file at PLAYER.DAT instead.
    std::function<void(const std::string&)> noFile;
  };
  std::vector<Case> cases{
      {"missing", std::nullopt, {}},
      {"empty", std::string(), {}},
      {"all X", MakePlayerDat({{"X", "a"}, {"`4X", "b"}}), {}},
      {"one partial record", std::string(100, 'A'), {}},
      {"a directory", std::nullopt, [](const std::string& p) { fs::create_directory(p); }},
  };
  for (const testing::UnusualFile& unusual : testing::UnusualFiles()) {
    cases.push_back({unusual.what, std::nullopt,
                     [make = unusual.make](const std::string& p) { ASSERT_TRUE(make(p)); }});
  }
  for (const Case& c : cases) {
    TempDir game;
    if (c.playerDat) game.WriteFile("PLAYER.DAT", *c.playerDat);
    if (c.noFile) c.noFile(game.PathOf("PLAYER.DAT"));
    game.WriteTextFile("MAIL0.DAT", {"must not be shown"});
    ScriptedTerminal noKeys;
    testing::SessionStage fresh(noKeys);
    fresh.CurrentGameDir = game.path();
    // No key is scripted: a list, a viewer or a message would end the test with InputEnded.
    viewer::ViewerMemory freshMemory;
    EXPECT_NO_THROW(BrowseMailByPlayer(fresh.kit, fresh, true, freshMemory)) << c.name;
    EXPECT_EQ(noKeys.presents, 0) << c.name;
  }
}

TEST_F(BrowseTest, AnUnreadablePlayerFileIsToldAndTheListNotShown) {
  const std::string why = testing::MakeFileThatFailsToRead(dir.PathOf("PLAYER.DAT"));
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_NO_THROW(Browse({kEnter}));
  EXPECT_EQ(term.KeysLeft(), 0u);
  ASSERT_EQ(screens.size(), 1u);
  const std::string said = RowText(screens[0], 12);
  EXPECT_NE(
      said.find(" " + host::ShownPath(dir.PathOf("PLAYER.DAT")) + ": read error. Press a key! "),
      std::string::npos)
      << said;
}

TEST(RosterKeyHookTest, OnlyF3Stops) {
  // The character 189 and the extended key 61 (';') are no F3, whatever their numbers.
  for (const Key other : {keys::kEnter, keys::kEsc, keys::kF1, keys::F(2), keys::F(4), CharKey('q'),
                          CharKey(';'), Key{189, 0}}) {
    Key key = other;
    EXPECT_EQ(RosterKeyHook(key, 1), ui::ListAction::kGoOn)
        << int{other.ch} << "/" << int{other.scan};
    EXPECT_EQ(key, other);
  }
  Key key = keys::kF3;
  EXPECT_EQ(RosterKeyHook(key, 1), ui::ListAction::kStop);
  EXPECT_EQ(key, keys::kF3);
}

}  // namespace
}  // namespace inkpeek::game
