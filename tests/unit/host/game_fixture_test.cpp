/*
 * Pins the byte layout and text formats that the support fixtures produce, so that other tests can
 * rely on them. The record tests build strings with MakePlayerRecord and MakePlayerDat and look at
 * them by offset, while the parser test goes the other way, from list text to PlayerRecord values.
 * The last test joins both halves: it parses a player list, builds the binary file from it and
 * compares that with the one stored in the demo directory. TempDir is checked by letting it go out
 * of scope and looking for its directory afterwards.
 */
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace inkpeek::testing {
namespace {

// The cast keeps bytes above 127 positive where char is signed, so 0xFF reads as 255. An index
// past the end throws from at() and fails the test.
unsigned Byte(const std::string& bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes.at(i));
}

TEST(PlayerRecordTest, FieldsSitAtTheirOffsets) {
  const std::string record = MakePlayerRecord({"`2Grimwald", "Edwin Marsh"});
  ASSERT_EQ(record.size(), kPlayerRecordSize);
  EXPECT_EQ(Byte(record, 0), 10u);
  EXPECT_EQ(record.substr(1, 10), "`2Grimwald");
  // The handle field holds 20 characters after its length byte. This handle fills bytes 1 to 10,
  // which leaves bytes 11 to 20 as zeros.
  EXPECT_EQ(record.substr(11, 10), std::string(10, '\0'));  // rest of the handle field
  EXPECT_EQ(Byte(record, kRealNameOffset), 11u);
  EXPECT_EQ(record.substr(kRealNameOffset + 1, 11), "Edwin Marsh");

  // Records follow each other with nothing between them.
  const std::string dat = MakePlayerDat({{"A", "a"}, {"X", "x"}, {"Bo", "Bob Smith"}});
  ASSERT_EQ(dat.size(), 3 * kPlayerRecordSize);
  EXPECT_EQ(dat.substr(kPlayerRecordSize, kPlayerRecordSize), MakePlayerRecord({"X", "x"}));
  EXPECT_EQ(Byte(dat, 2 * kPlayerRecordSize), 2u);
  EXPECT_EQ(dat.substr(2 * kPlayerRecordSize + kRealNameOffset + 1, 9), "Bob Smith");
}

TEST(PlayerRecordTest, HandleNeverSpillsIntoTheRealName) {
  struct Case {
    std::string handle;
    std::size_t stored;
  };
  // The length byte must count what was stored, not what was asked for: 21 characters give 20, and
  // the last handle is cut to "`4Brannoc the Red of".
  const std::vector<Case> cases = {
      {std::string(19, 'h'), 19},
      {std::string(20, 'h'), 20},
      {std::string(21, 'h'), 20},
      {"`4Brannoc the Red of the Eastern Marches", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    const std::string record = MakePlayerRecord({c.handle, "Jo"});
    ASSERT_EQ(record.size(), kPlayerRecordSize);
    EXPECT_EQ(Byte(record, 0), c.stored);
    EXPECT_EQ(record.substr(1, c.stored), c.handle.substr(0, c.stored));
    EXPECT_EQ(Byte(record, kRealNameOffset), 2u);
    EXPECT_EQ(record.substr(kRealNameOffset + 1, 2), "Jo");
  }
}

TEST(PlayerRecordTest, HostileLengthBytesAndLongNamesStayInsideTheRecord) {
  // The two numbers replace the computed length bytes, 3 and 6, while the text itself is still
  // written in full. This gives tests a record whose lengths lie about its contents.
  PlayerRecord hostile{"Sly", "Nobody", 255, 240};
  std::string record = MakePlayerRecord(hostile);
  ASSERT_EQ(record.size(), kPlayerRecordSize);
  EXPECT_EQ(Byte(record, 0), 255u);
  EXPECT_EQ(record.substr(1, 3), "Sly");
  EXPECT_EQ(Byte(record, kRealNameOffset), 240u);
  EXPECT_EQ(record.substr(kRealNameOffset + 1, 6), "Nobody");

  // A real name past the game's 50 characters runs on over the numbers after it, up to the
  // record's last byte and no further.
  const std::string longName(70, 'r');
  record = MakePlayerRecord({"Sly", longName});
  EXPECT_EQ(Byte(record, kRealNameOffset), 70u);
  EXPECT_EQ(record.substr(kRealNameOffset + 1, 70), longName);
  // Here the name is cut to kRealNameMax, which is exactly the room between the length byte and
  // the end of the record; the record does not grow.
  record = MakePlayerRecord({"Sly", std::string(300, 'r')});
  ASSERT_EQ(record.size(), kPlayerRecordSize);
  EXPECT_EQ(Byte(record, kRealNameOffset), kRealNameMax);
  EXPECT_EQ(record.substr(kRealNameOffset + 1), std::string(kRealNameMax, 'r'));
}

TEST(PlayerListTest, ParsesLinesEscapesAndOverrides) {
  // Fields are split before escapes are decoded, so \x7C puts a bar inside a handle without
  // starting a new field. An empty length field means no override, as in "25|" and "||9", and the
  // last line needs no line end.
  const auto records = ParsePlayerList(
      "# a comment\r\n"
      "`2Grimwald|Edwin Marsh\r\n"
      "\r\n"
      "X |Trailing blank kept\n"
      "Zo\\x89|back\\\\slash|25|\n"
      "Pipe\\x7Cin|name||9");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].handle, "`2Grimwald");
  EXPECT_EQ(records[0].realName, "Edwin Marsh");
  EXPECT_FALSE(records[0].handleLength.has_value());
  EXPECT_EQ(records[1].handle, "X ");
  EXPECT_EQ(records[2].handle, "Zo\x89");
  EXPECT_EQ(records[2].realName, "back\\slash");
  EXPECT_EQ(records[2].handleLength, 25);
  EXPECT_FALSE(records[2].realNameLength.has_value());
  EXPECT_EQ(records[3].handle, "Pipe|in");
  EXPECT_EQ(records[3].realNameLength, 9);

  // In order: no separator, a length that is not a number, a length too big for a byte, an unknown
  // escape, and one field too many.
  for (const char* bad : {"no bar here", "a|b|c", "a|b|256", "a\\q|b", "a|b|1|2|3"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParsePlayerList(bad), std::runtime_error);
  }
}

TEST(ConfigTextTest, TenCrLfLinesWithTheAliasesLast) {
  // The empty third strings still produce blank lines. Position alone tells the lines apart, so
  // dropping one would shift those after it.
  ConfigLines config{"Ann",         "Lee",
                     "The Ivy BBS", {"GAME", "c:\\lord\\", ""},
                     "nano",        {"Demo Realm", "Second", ""}};
  EXPECT_EQ(MakeConfigText(config),
            "Ann\r\nLee\r\nThe Ivy BBS\r\nGAME\r\nc:\\lord\\\r\n\r\nnano\r\n"
            "Demo Realm\r\nSecond\r\n\r\n");
}

TEST(TempDirTest, WritesReadsAndCleansUp) {
  std::string where;
  {
    // The inner scope runs the destructor before the final check; the path is copied out because
    // dir is gone by then.
    TempDir dir;
    where = dir.path();
    ASSERT_TRUE(std::filesystem::is_directory(where));
    // The explicit length of 7 is needed because the string would otherwise end at the embedded
    // zero. The zero, 0x1A and CR LF would show up any text-mode translation.
    const std::string bytes("a\0b\x1A\r\n\xFF", 7);
    EXPECT_EQ(dir.WriteFile("SUB/DEEP/F.BIN", bytes), dir.PathOf("SUB/DEEP/F.BIN"));
    EXPECT_EQ(dir.ReadFile("SUB/DEEP/F.BIN"), bytes);
    dir.WriteTextFile("T.TXT", {"one", "", "three"});
    EXPECT_EQ(dir.ReadFile("T.TXT"), "one\r\n\r\nthree\r\n");
    EXPECT_FALSE(dir.Exists("NOPE"));
    EXPECT_THROW(dir.ReadFile("NOPE"), std::runtime_error);
    // A read-only directory left by a test must not keep the tree from going.
    std::filesystem::permissions(
        dir.PathOf("SUB"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  EXPECT_FALSE(std::filesystem::exists(where));
}

// EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value. A
// file that cannot be opened fails the test and reads as empty.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demo's player files are made from the lists beside them; a list edited without running
// make_player_dat again would leave a stale PLAYER.DAT behind.
TEST(DemoGameTest, PlayerFilesMatchTheirLists) {
  const std::string demo = std::string(INKPEEK_SOURCE_DIR) + "/demo/";
  for (const auto& [list, dat] : {std::pair{"game-players.txt", "GAME/PLAYER.DAT"},
                                  std::pair{"game2-players.txt", "GAME2/PLAYER.DAT"}}) {
    SCOPED_TRACE(dat);
    const auto records = ParsePlayerList(ReadHostFile(demo + list));
    // Without a minimum, an empty list and an empty PLAYER.DAT would count as a match.
    EXPECT_GE(records.size(), 2u);
    EXPECT_EQ(ReadHostFile(demo + dat), MakePlayerDat(records));
  }
}

}  // namespace
}  // namespace inkpeek::testing
