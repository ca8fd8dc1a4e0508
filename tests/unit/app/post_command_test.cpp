/*
 * Posts to the three boards through PostFromShell and compares the board files byte for byte with
 * what they should hold afterwards. The fixture fills a temporary directory with a configuration
 * and three small boards, makes it the working directory and loads the configuration. Post then
 * turns a board, a sender and a message into a request and hands back the problem text, which is
 * empty on success. Accepted posts are checked by the new board's layout, refused ones by their
 * wording and by unchanged files. Some tests change the loaded configuration between posts, so the
 * order of their steps matters.
 */
#include "app/post_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "config/config_file.h"
#include "host/files.h"
#include "support/game_fixture.h"
#include "support/work_dir.h"

namespace inkpeek {
namespace {

namespace fs = std::filesystem;
using testing::ConfigLines;
using testing::CrLfText;
using testing::MakeConfigText;
using testing::TempDir;
using testing::WorkingDir;

// Three posts of two lines each, sender then message, oldest first. A new post pushes out the
// first pair and adds its own at the end.
const std::vector<std::string> kTavern = {"  `2Barak",  "  `0First",  "  `2Halder",
                                          "  `0Second", "  `2Violet", "  `0Third"};
// Two posts of one line each. The sender fills 20 columns, not counting its colour code: Aladdin
// is 7 characters and is followed by 13 blanks.
const std::vector<std::string> kGarden = {"  `2Aladdin             `%- \"`0Roses`%\"",
                                          "  `2Turgon              `%- \"`0Lilies`%\""};

// n must not be negative: the cast would turn it into a huge length.
std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// The caller does the padding, so each garden case spells out the exact number of blanks it
// expects.
std::string GardenLine(const std::string& paddedSender, const std::string& message) {
  return "  " + paddedSender + "`%- \"`0" + message + "`%\"";
}

class PostCommandTest : public ::testing::Test {
 protected:
  // The order of these two matters: cwd is built from dir's path, and members are destroyed in
  // reverse, so cwd is gone before the directory is.
  TempDir dir;
  WorkingDir cwd{dir.path()};
  // The tests hand over this loaded copy, so they can change a name or a game path without writing
  // INKPEEK.CFG again.
  config::ProgramConfig config;

  // The game path LORD is relative and resolves inside the temporary directory, which is already
  // the working directory here. Games 2 and 3 get empty paths, and the missing-game test relies on
  // that.
  void SetUp() override {
    ConfigLines c;
    c.firstName = "Ann";
    c.lastName = "Sysop";
    c.gamePaths = {"LORD", "", ""};
    dir.WriteFile("INKPEEK.CFG", MakeConfigText(c));
    dir.WriteTextFile("LORD/DARKBAR.TXT", kTavern);
    dir.WriteTextFile("LORD/BAR.TXT", kTavern);
    dir.WriteTextFile("LORD/GARDEN.TXT", kGarden);
    // Must come after INKPEEK.CFG is written, as it fills config from that file.
    config::LoadConfig(config);
  }

  // Returns the problem, or an empty string when the post was made. A sender of nullopt means the
  // sysop's name from config; an empty string is a name that was given and is refused. The game
  // stays at the request's default, which leads to LORD.
  std::string Post(Board board, std::optional<std::string> sender, std::string message,
                   bool cp437 = false) {
    PostRequest request;
    request.board = board;
    request.sender = std::move(sender);
    request.message = std::move(message);
    request.cp437 = cp437;
    return PostFromShell(request, config, config::ConfigPresent());
  }
};

std::string TavernAfter(const std::string& senderLine, const std::string& message) {
  return CrLfText({kTavern[2], kTavern[3], kTavern[4], kTavern[5], senderLine, "  `0" + message});
}

TEST_F(PostCommandTest, PostsLaidOutAsOnTheScreen) {
  // A known character is matched in any case and written in its own spelling and colour; other
  // names stay as typed, with no code added. The garden's width counts what is visible: the name
  // with two colour codes shows 9 characters, gets 11 blanks and so takes 24 bytes.
  const struct {
    const char* name;
    Board board;
    const char* file;
    std::optional<std::string> sender;
    std::string message;
    bool cp437;
    std::string board_after;
  } cases[] = {
      {"a character", Board::kTavern, "DARKBAR.TXT", "Violet", "Hello", false,
       TavernAfter("  `2Violet", "Hello")},
      {"a character named in any case", Board::kInn, "BAR.TXT", "barak's crazy MOTHER!", "Hm",
       false, TavernAfter("  `4Barak's Crazy Mother!", "Hm")},
      {"the sysop by default", Board::kInn, "BAR.TXT", std::nullopt, "Back at noon", false,
       TavernAfter("  Ann Sysop", "Back at noon")},
      {"a made-up name with its codes, as typed", Board::kTavern, "DARKBAR.TXT", "`4Red `%Knight",
       "`$Gold!", false, TavernAfter("  `4Red `%Knight", "`$Gold!")},
      {"a message of 75", Board::kTavern, "DARKBAR.TXT", "Halder", std::string(75, 'm'), false,
       TavernAfter("  `2Halder", std::string(75, 'm'))},
      {"UTF-8 to code page 437", Board::kTavern, "DARKBAR.TXT", "J\xc3\xa9r\xc3\xb4me",
       "Caf\xc3\xa9 \xe2\x96\x91\xe2\x96\x88 \xc2\xbd", false,
       TavernAfter("  J\x82r\x93me", "Caf\x82 \xb0\xdb \xab")},
      {"code page 437 as it is", Board::kTavern, "DARKBAR.TXT", "J\x82r\x93me", "\xb0\xdb\xab",
       true, TavernAfter("  J\x82r\x93me", "\xb0\xdb\xab")},
      // The garden: one line, the sender padded to 20 columns.
      {"garden, a character", Board::kGarden, "GARDEN.TXT", "Seth Able", "Hi", false,
       CrLfText({kGarden[1], GardenLine("`2Seth Able" + Blanks(11), "Hi")})},
      {"garden, the sysop", Board::kGarden, "GARDEN.TXT", std::nullopt, std::string(50, 'g'), false,
       CrLfText({kGarden[1], GardenLine("Ann Sysop" + Blanks(11), std::string(50, 'g'))})},
      {"garden, a long made-up name is cut to 20", Board::kGarden, "GARDEN.TXT",
       "A name of twenty-five ch", "x", false,
       CrLfText({kGarden[1], GardenLine("A name of twenty-fiv", "x")})},
      {"garden, two codes pad to 24", Board::kGarden, "GARDEN.TXT", "`4Red `2Green", "x", false,
       CrLfText({kGarden[1], GardenLine("`4Red `2Green" + Blanks(11), "x")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted post changes its board, and each expected text assumes that the oldest post is
    // still there, so the boards are put back before each case.
    dir.WriteTextFile("LORD/DARKBAR.TXT", kTavern);
    dir.WriteTextFile("LORD/BAR.TXT", kTavern);
    dir.WriteTextFile("LORD/GARDEN.TXT", kGarden);
    EXPECT_EQ(Post(c.board, c.sender, c.message, c.cp437), "");
    // The raw bytes are compared, so line ends and code page 437 characters count too.
    EXPECT_EQ(dir.ReadFile(std::string("LORD/") + c.file), c.board_after);
  }
  // Nothing but the board: no temporary file left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.PathOf("LORD")), {}), 3);
}

TEST_F(PostCommandTest, RefusedPostsLeaveEveryFileAsItWas) {
  // One more than the 30 characters a name may have.
  const std::string longName(31, 'n');
  // Each problem is a part of the expected message. Length is counted after conversion: an
  // accented letter and 50 plain ones are 52 bytes of UTF-8 but 51 of code page 437, one too many
  // for the garden. The smiley is an ordinary character in UTF-8, yet it would land on the board
  // as byte 1, so it is refused like a control character.
  const struct {
    const char* name;
    Board board;
    std::optional<std::string> sender;
    std::string message;
    bool cp437;
    std::string problem;
  } cases[] = {
      {"an empty message", Board::kTavern, "Violet", "", false, "the message is empty"},
      {"76 on the tavern", Board::kTavern, "Violet", std::string(76, 'm'), false,
       "the message is 76 characters long; the tavern takes at most 75"},
      {"76 on the inn", Board::kInn, "Violet", std::string(76, 'm'), false,
       "the inn takes at most 75"},
      {"51 on the garden", Board::kGarden, "Violet", std::string(51, 'm'), false,
       "the message is 51 characters long; the garden takes at most 50"},
      {"50 that are 51 bytes of code page 437", Board::kGarden, "Violet",
       "\xc3\xa9" + std::string(50, 'm'), false, "51 characters long"},
      {"an escape", Board::kTavern, "Violet", "\x1b[2Jgone", false,
       "the message has a control character (U+001B)"},
      {"a bell", Board::kTavern, "Violet", "ding\x07", false, "control character (U+0007)"},
      {"a line feed", Board::kTavern, "Violet", "two\nlines", false, "control character (U+000A)"},
      {"a carriage return", Board::kTavern, "Violet", "two\rlines", false, "(U+000D)"},
      {"a tab", Board::kTavern, "Violet", "a\tb", false, "(U+0009)"},
      {"delete", Board::kTavern, "Violet", "a\x7f", false, "(U+007F)"},
      {"a C1 control", Board::kTavern, "Violet",
       "\xc2\x9b"
       "2J",
       false, "(U+009B)"},
      {"a control in code page 437", Board::kTavern, "Violet", "a\x1b", true, "(U+001B)"},
      {"a smiley that is byte 1", Board::kTavern, "Violet", "hi \xe2\x98\xba", false,
       "would be a control character on the board (U+263A)"},
      {"a character code page 437 lacks", Board::kTavern, "Violet", "\xf0\x9f\x90\x89", false,
       "code page 437 lacks (U+1F409)"},
      {"bytes that are no UTF-8", Board::kTavern, "Violet", "\xff\xfe", false,
       "is not UTF-8 (give --cp437"},
      {"an empty name", Board::kTavern, "", "Hi", false, "the sender's name is empty"},
      {"a name of 31", Board::kTavern, longName, "Hi", false,
       "the sender's name is 31 characters long; a name takes at most 30"},
      {"a name with a control", Board::kTavern, "Bob\x1b]0;x\x07", "Hi", false,
       "the sender's name has a control character (U+001B)"},
  };
  // Read once, as no case may change a board: the loop does not write them again, so a change made
  // by one case would show up in the later ones as well.
  const std::string tavern = dir.ReadFile("LORD/DARKBAR.TXT");
  const std::string inn = dir.ReadFile("LORD/BAR.TXT");
  const std::string garden = dir.ReadFile("LORD/GARDEN.TXT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string problem = Post(c.board, c.sender, c.message, c.cp437);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    // It names the board.
    EXPECT_EQ(problem.rfind(Printable(std::string("LORD") + host::kPathSeparator +
                                      std::string(game::RowOf(c.board).file)) +
                                ": ",
                            0),
              0u)
        << problem;
    // Control characters are named by code point. A raw escape copied from the message or the name
    // would act on the terminal that shows the problem.
    EXPECT_EQ(problem.find('\x1b'), std::string::npos);
    EXPECT_EQ(dir.ReadFile("LORD/DARKBAR.TXT"), tavern);
    EXPECT_EQ(dir.ReadFile("LORD/BAR.TXT"), inn);
    EXPECT_EQ(dir.ReadFile("LORD/GARDEN.TXT"), garden);
  }
  // Just the three boards are left, so a refused post leaves no temporary file behind either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.PathOf("LORD")), {}), 3);
}

TEST_F(PostCommandTest, TheSysopsNameMustMakeASender) {
  // The two names are joined by one blank, which is left out when either is empty. The blank
  // counts towards the limit of 30: 15 + 1 + 14 is accepted, 16 + 1 + 14 makes 31 and is refused.
  const struct {
    std::string first;
    std::string last;
    std::string senderLine;  // empty: refused
    std::string problem;
  } cases[] = {
      {"Ann", "", "  Ann", ""},
      {"", "Sysop", "  Sysop", ""},
      {std::string(15, 'f'), std::string(14, 'l'),
       "  " + std::string(15, 'f') + " " + std::string(14, 'l'), ""},
      {"", "", "", "INKPEEK.CFG has no sysop's name to post as: give --as NAME"},
      {std::string(16, 'f'), std::string(14, 'l'), "", "is 31 characters long"},
      {"Ann\x1b[2J", "Sysop", "", "the sysop's name in INKPEEK.CFG has a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + "|" + c.last);
    dir.WriteTextFile("LORD/DARKBAR.TXT", kTavern);
    // Changes the loaded copy alone. INKPEEK.CFG still says Ann Sysop, so the expected sender
    // lines also show that the name comes from config.
    config.FirstName = c.first;
    config.LastName = c.last;
    const std::string problem = Post(Board::kTavern, std::nullopt, "Hi");
    if (c.senderLine.empty()) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      EXPECT_EQ(dir.ReadFile("LORD/DARKBAR.TXT"), CrLfText(kTavern));
    } else {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(dir.ReadFile("LORD/DARKBAR.TXT"), TavernAfter(c.senderLine, "Hi"));
    }
  }
}

TEST_F(PostCommandTest, TheGameAndItsBoardMustBeThere) {
  const std::string tavern = dir.ReadFile("LORD/DARKBAR.TXT");
  // Games are numbered from 1 here but from 0 in config.Games, so game 2 is Games[1]. The board is
  // left at the request's default, the tavern. ConfigPresent is asked anew on each call, which the
  // last step below depends on.
  const auto problemFor = [&](int game) {
    PostRequest request;
    request.game = game;
    request.sender = "Violet";
    request.message = "Hi";
    return PostFromShell(request, config, config::ConfigPresent());
  };
  // SetUp left the second path empty.
  EXPECT_NE(problemFor(2).find("game 2 has no directory in INKPEEK.CFG"), std::string::npos);

  config.Games[1].Path = "GONE";
  EXPECT_NE(problemFor(2).find("game 2's directory GONE: no such directory"), std::string::npos);

  dir.MakeDir("EMPTY");
  config.Games[1].Path = "EMPTY";
  EXPECT_NE(
      problemFor(2).find(Printable(std::string("EMPTY") + host::kPathSeparator + "DARKBAR.TXT") +
                         ": no such board"),
      std::string::npos)
      << problemFor(2);
  // Posting to a missing board must not create it.
  EXPECT_FALSE(dir.Exists("EMPTY/DARKBAR.TXT"));

  // Makes a directory that bears the board's name, so the name is found but cannot be posted to.
  dir.MakeDir("ODD/DARKBAR.TXT");
  config.Games[1].Path = "ODD";
  EXPECT_NE(problemFor(2).find("DARKBAR.TXT: is a directory"), std::string::npos);

  // The loaded config still holds LORD for game 1, so it is the absence of the file that stops
  // this post.
  fs::remove(dir.PathOf("INKPEEK.CFG"));
  EXPECT_NE(problemFor(1).find("no INKPEEK.CFG in the working directory"), std::string::npos);
  EXPECT_EQ(dir.ReadFile("LORD/DARKBAR.TXT"), tavern);
}

TEST_F(PostCommandTest, BoardNamesAreFoundInAnyCase) {
  // The game path stays the same; just the board's own name changes to lower case, while the board
  // is known as DARKBAR.TXT.
  fs::rename(dir.PathOf("LORD/DARKBAR.TXT"), dir.PathOf("LORD/darkbar.txt"));
  EXPECT_EQ(Post(Board::kTavern, "Violet", "Hi"), "");
  EXPECT_EQ(dir.ReadFile("LORD/darkbar.txt"), TavernAfter("  `2Violet", "Hi"));
  // Where the file system tells the two apart, no second board was made beside the first.
  if (dir.TellsCaseApart()) {
    // The post must have replaced the file under the name it already had.
    EXPECT_FALSE(dir.Exists("LORD/DARKBAR.TXT"));
  }
}

}  // namespace
}  // namespace inkpeek
