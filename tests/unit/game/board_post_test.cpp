/*
 * Tests posting a message to one of the game's text boards at three depths: the function that
 * builds the new board bytes, the write to a file, and the whole menu and message dialogue on a
 * scripted terminal. A screen test puts a board in a temporary directory, feeds keys to
 * PostToBoard, looks at the screen from a hook that runs before each key is taken, and compares
 * the file afterwards. Hooks pick their moment by key index, so a changed key script shifts the
 * indexes they test for. The garden flag selects between two layouts: a tavern post is two lines,
 * a garden post one.
 */
#include "game/board_post.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/io_error.h"
#include "support/game_fixture.h"
#include "support/scripted_clock.h"
#include "support/scripted_terminal.h"
#include "support/unusual_files.h"
#include "support/viewer_stage.h"
#include "viewer/text_viewer.h"

namespace inkpeek::game {
namespace {

namespace fs = std::filesystem;
using testing::Alt;
using testing::CrLfText;
using testing::FindOnRow;
using testing::kDown;
using testing::kEnter;
using testing::kEsc;
using testing::Key;
using testing::Keys;
using testing::RowHasAttr;
using testing::RowText;
using testing::ScreenDump;
using testing::ScriptedTerminal;
using testing::TempDir;

// The colour of the menu item under the bar. Items without the bar are expected in Attr(7, 1), so
// the two must differ for the bar tests to tell anything.
constexpr std::uint8_t kBarAttr = Attr(15, 4);
constexpr std::uint8_t kFieldAttr = Attr(0, 7);
// Shows the unused cells of an input field. Expected rows are built from it: a 30-cell empty name
// field is std::string(30, kFill), and a field holding "Mine" goes on with this character, not
// with blanks.
const char kFill = '\xB0';

// The posts of these tests take their waits from a clock that never sleeps; the races with a
// real game process are run on the machine's own.
testing::ScriptedClock gClock;
// The returned value holds a pointer to gClock, so that clock has to outlive each post; a clock
// local to this function would be gone before the first wait. The other settings keep their
// defaults.
PostPatience NoSleeping() {
  PostPatience patience;
  patience.clock = &gClock;
  return patience;
}

// stem + k for k = from..n.
std::vector<std::string> Numbered(const std::string& stem, int n, int from = 1) {
  // With from above n the loop does not run and the list is empty. Starting later than 1 gives the
  // tail a post leaves: Numbered("t", 40, 3) is t3 to t40, the 38 lines that stay on a tavern
  // board of 40.
  std::vector<std::string> lines;
  for (int i = from; i <= n; ++i) lines.push_back(stem + std::to_string(i));
  return lines;
}

// Takes whole lists so that an expected board can be written as the kept lines followed by the
// lines of the new post.
std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// n must not be negative: the cast would turn it into a huge size and the string constructor would
// throw.
std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// The caller pads the sender, because the padding depends on its colour codes: 20 columns plus two
// characters for each code. "`2Aladdin" has 9 characters and one code, so it takes 13 blanks to
// reach 22.
std::string GardenLine(const std::string& paddedSender, const std::string& message) {
  return "  " + paddedSender + "`%- \"`0" + message + "`%\"";
}

std::string TrimRight(std::string s) {
  // On a string of blanks alone find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // whole string is erased. Empty screen rows therefore compare equal to "".
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// ---- The new board bytes, read from a real file through the DOS text reader ----

struct BoardCase {
  // Becomes the last part of the GoogleTest name through the generator at the end of the
  // instantiation, so it must be unique in the list and hold only letters, digits and underscores.
  const char* name;
  // A hex escape takes in every hex digit that follows it. "\x1at5" works because t is no hex
  // digit; text beginning with a to f or a digit would need the literal split in two after the
  // escape.
  std::string board;  // file bytes
  bool garden;
  std::string sender;
  std::string message;
  // Given without line ends; the test adds CR LF to each, so the new board has to use CR LF even
  // where the old one had lone line feeds.
  std::vector<std::string> expected;  // lines of the new board
};

class BuildBoardTest : public ::testing::TestWithParam<BoardCase> {};

// Reader and builder are checked as one, so a failing case can come from either: the cut of long
// lines and the end at Ctrl-Z show up here just as the dropping of old lines does.
TEST_P(BuildBoardTest, KeepsTheRestAndAddsThePost) {
  const BoardCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.WriteFile("BOARD.TXT", c.board);
  // Reading goes through a real file rather than a ready list because several cases depend on raw
  // bytes: a missing last line end, lone line feeds, a Ctrl-Z in the middle of a line.
  const std::vector<std::string> lines = host::ReadTextLines(path, kBoardLineMax);
  EXPECT_EQ(BuildBoard(lines, c.garden, c.sender, c.message), CrLfText(c.expected));
}

const std::string kLong120(120, 'x');
// Has 25 letters and no colour code, so the garden's 20 columns cut it after t while the tavern,
// which does not pad or cut the name, shows it whole.
const std::string kName25 = "Abcdefghijklmnopqrstuvwxy";

// The oldest lines go first, two in a tavern and one in a garden, and only then are empty lines
// removed. From t1, t2, t3, "", t5, "" a tavern keeps t3 and t5; from "", "", t3 it keeps t3,
// since the two empty lines counted as the dropped ones. A board shorter than the drop is simply
// emptied. The padded garden sender is cut at 80 characters: 70 backticks and 26 letters keep only
// a to j.
INSTANTIATE_TEST_SUITE_P(
    Boards, BuildBoardTest,
    ::testing::Values(
        BoardCase{"TavernOfSixLines",
                  CrLfText(Numbered("t", 6)),
                  false,
                  "`2Aladdin",
                  "Hello",
                  {"t3", "t4", "t5", "t6", "  `2Aladdin", "  `0Hello"}},
        BoardCase{"GardenOfFiveLines",
                  CrLfText(Numbered("g", 5)),
                  true,
                  "`2Violet",
                  "Roses",
                  {"g2", "g3", "g4", "g5", GardenLine("`2Violet" + Blanks(14), "Roses")}},
        BoardCase{"EmptyTavern", "", false, "`2Barak", "Hi", {"  `2Barak", "  `0Hi"}},
        BoardCase{
            "EmptyGarden", "", true, "`2Barak", "Hi", {GardenLine("`2Barak" + Blanks(15), "Hi")}},
        BoardCase{
            "TavernOfOneLineLosesIt", "only\r\n", false, "`2Barak", "Hi", {"  `2Barak", "  `0Hi"}},
        BoardCase{"GardenOfOneLineLosesIt",
                  "only",
                  true,
                  "`2Barak",
                  "Hi",
                  {GardenLine("`2Barak" + Blanks(15), "Hi")}},
        BoardCase{"EmptyLineInsideIsDropped",
                  CrLfText({"t1", "t2", "t3", "", "t5", ""}),
                  false,
                  "`2Turgon",
                  "x",
                  {"t3", "t5", "  `2Turgon", "  `0x"}},
        BoardCase{"EmptyFirstLinesStillCount",
                  CrLfText({"", "", "t3"}),
                  false,
                  "`2Turgon",
                  "x",
                  {"t3", "  `2Turgon", "  `0x"}},
        BoardCase{"LongLineCutTo110",
                  CrLfText({"g1", kLong120, "g3"}),
                  true,
                  "`2Halder",
                  "m",
                  {kLong120.substr(0, 110), "g3", GardenLine("`2Halder" + Blanks(14), "m")}},
        BoardCase{"TextAfterCtrlZIsGone",
                  "t1\r\nt2\r\nt3\r\nt4\x1at5\r\nt6\r\n",
                  false,
                  "`2Sparhawk",
                  "m",
                  {"t3", "t4", "  `2Sparhawk", "  `0m"}},
        BoardCase{"LoneLineFeedsEndLinesToo",
                  "t1\r\nt2\nx\r\nt3\n\r\n",
                  true,
                  "`2Sparhawk",
                  "m",
                  {"t2", "x", "t3", GardenLine("`2Sparhawk" + Blanks(12), "m")}},
        BoardCase{"TavernSavedByAUnixToolKeepsItsLines",
                  "t1\nt2\nt3\nt4\n",
                  false,
                  "`2Sparhawk",
                  "m",
                  {"t3", "t4", "  `2Sparhawk", "  `0m"}},
        BoardCase{"AladdinPaddedTo22InTheGarden",
                  "",
                  true,
                  "`2Aladdin",
                  "Hi",
                  {"  `2Aladdin" + Blanks(13) + "`%- \"`0Hi`%\""}},
        BoardCase{"MadeUpNameCutTo20InTheGarden",
                  "",
                  true,
                  kName25,
                  "m",
                  {GardenLine(kName25.substr(0, 20), "m")}},
        BoardCase{"MadeUpNameWholeInTheTavern", "", false, kName25, "m", {"  " + kName25, "  `0m"}},
        BoardCase{"TwoColourCodesPaddedTo24",
                  "",
                  true,
                  "`4Red`2Green",
                  "m",
                  {GardenLine("`4Red`2Green" + Blanks(12), "m")}},
        BoardCase{"PaddedSenderCutTo80",
                  "",
                  true,
                  std::string(70, '`') + "abcdefghijklmnopqrstuvwxyz",
                  "m",
                  {GardenLine(std::string(70, '`') + "abcdefghij", "m")}},
        BoardCase{"LongTavernKeeps38", CrLfText(Numbered("t", 40)), false, "`2Aragorn", "m",
                  Concat({Numbered("t", 40, 3), {"  `2Aragorn", "  `0m"}})},
        BoardCase{"LongGardenKeeps39", CrLfText(Numbered("g", 40)), true, "`2Aragorn", "m",
                  Concat({Numbered("g", 40, 2), {GardenLine("`2Aragorn" + Blanks(13), "m")}})}),
    [](const ::testing::TestParamInfo<BoardCase>& test) { return std::string(test.param.name); });

// ---- Posting through the screens ----

struct PostResult {
  std::string board;  // the file afterwards
  // Zero shows that the dialogue took the whole script. A larger number means it ended early, for
  // instance because a menu letter was not accepted where the script expected it.
  std::size_t keysLeft = 0;
};

// Joins typed text, single keys and key lists in order. The position of a key in the result is the
// index the beforeKey hook receives, so a script of "A", "Mine" and Enter has A at 0, M at 1 and
// Enter at 5.
std::vector<Key> Script(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// Posts to a board of `bytes` with the keys; `hook` sees the screen at each key.
PostResult Post(
    const std::string& bytes, bool garden, std::vector<Key> keys,
    std::function<void(std::size_t, const Screen&, const std::string& path)> hook = {}) {
  // The directory is local to this call, so the board has to be read back before returning;
  // callers get its bytes, not a path they could open later.
  TempDir dir;
  const std::string path = dir.WriteFile(garden ? "GARDEN.TXT" : "DARKBAR.TXT", bytes);
  ScriptedTerminal term(std::move(keys));
  // The hook gets the path as well, so that a test can change the board on disk in the middle of
  // the dialogue, between two keys.
  if (hook) term.beforeKey = [&](std::size_t i, const Screen& s) { hook(i, s, path); };
  testing::ViewerStage app(term);
  app.ViewFile = path;
  // A fresh one for each call, so no message from an earlier post is offered in the field. Tests
  // about kept messages call PostToBoard themselves in order to hold on to it.
  KeptMessage kept;
  PostToBoard(app.kit, app.DirectWriteColours, app.ViewFile, garden, kept, NoSleeping());
  return {dir.ReadFile(garden ? "GARDEN.TXT" : "DARKBAR.TXT"), term.KeysLeft()};
}

// Three posts of two lines each. A tavern post removes exactly the first pair, so the board stays
// at six lines and begins with Halder's post afterwards.
const std::vector<std::string> kTavern = {"  `2Barak",  "  `0First",  "  `2Halder",
                                          "  `0Second", "  `2Violet", "  `0Third"};

std::string TavernAfter(const std::string& sender, const std::string& message) {
  return CrLfText(
      {kTavern[2], kTavern[3], kTavern[4], kTavern[5], "  " + sender, "  `0" + message});
}

// A letter needs no Enter. If it did, the first characters of the message would go to the menu and
// the text on the board would be wrong; keysLeft rules out an early end as well.
TEST(PostToBoardTest, ItemLettersChooseAtOnce) {
  struct Case {
    // Everything up to the message field. For K that includes the made-up name and the Enter that
    // ends it; for the bar, two Downs from the first item reach the third, Barak.
    std::vector<Key> choice;
    std::string sender;
  };
  const std::vector<Case> cases = {
      {Keys("A"), "`2Aladdin"},
      {Keys("B"), "`2Aragorn"},
      {Keys("C"), "`2Barak"},
      {Keys("D"), "`4Barak's Crazy Mother!"},
      {Keys("E"), "`2Bartender"},
      {Keys("F"), "`2Halder"},
      {Keys("G"), "`2Seth Able"},
      {Keys("H"), "`2Sparhawk"},
      {Keys("I"), "`2Turgon"},
      {Keys("J"), "`2Violet"},
      {Keys("j"), "`2Violet"},
      {Script({Keys("K"), Keys("Zed `4the Red"), {kEnter}}), "Zed `4the Red"},
      // Down moves the bar; Enter chooses the item under it.
      {{kDown, kDown, kEnter}, "`2Barak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    const PostResult run =
        Post(CrLfText(kTavern), false, Script({c.choice, Keys("Hi there"), {kEnter}}));
    EXPECT_EQ(run.board, TavernAfter(c.sender, "Hi there"));
    EXPECT_EQ(run.keysLeft, 0u);
  }
}

TEST(PostToBoardTest, MenuShowsTitleAndItemsWithTheBarOnAladdin) {
  // Only the screen before the first key matters here. The L then picks Quit/Abort, so the
  // dialogue ends without a post.
  Post(CrLfText(kTavern), false, Script({Keys("L")}),
       [](std::size_t i, const Screen& s, const std::string&) {
         if (i != 0) return;
         // Screen rows and columns count from 1, which leaves 0 free to mean not found, both here
         // and in what FindOnRow returns.
         int titleRow = 0;
         for (int y = 1; y <= kScreenRows && !titleRow; ++y)
           if (FindOnRow(s, y, "Select the person the mail is from!")) titleRow = y;
         // A fatal assertion leaves only the lambda, not the test. It is needed all the same,
         // because the rows below are worked out from titleRow.
         ASSERT_NE(titleRow, 0) << ScreenDump(s);
         const char* items[] = {"Aladdin",   "Aragorn", "Barak",          "Barak's Crazy Mother!",
                                "Bartender", "Halder",  "Seth Able",      "Sparhawk",
                                "Turgon",    "Violet",  "Make up a name", "Quit/Abort"};
         // A rule under the title, then the items, each with its letter.
         for (int k = 0; k < 12; ++k) {
           // Title row plus one is the rule, so item k stands two rows further down plus k:
           // Aladdin (A) at titleRow + 2, Quit/Abort (L, k = 11) at titleRow + 13.
           const int y = titleRow + 2 + k;
           const std::string prefix(1, static_cast<char>('A' + k));
           EXPECT_NE(FindOnRow(s, y, prefix + "   " + items[k]), 0) << ScreenDump(s);
         }
         const int x = FindOnRow(s, titleRow + 2, "Aladdin");
         EXPECT_EQ(s.At(x, titleRow + 2).attr, kBarAttr);
       });
}

// The board's line ends are its own; an abandoned post must not even normalise them.
const std::string kOddLineEnds = "  `2Barak\n  `0lf only\r\n\r  `2x\n\r\n\x1atail";

// The board mixes line feeds, a lone CR, an empty line and text after Ctrl-Z. Reading it and
// writing it back would change nearly all of that, so equal bytes show that giving up never
// rewrites the file. Esc in the menu needs an Enter after it, while Esc in the message ends the
// dialogue at once.
TEST(PostToBoardTest, AbandonedPostLeavesTheBoardByteForByte) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
  };
  const std::vector<Case> cases = {
      {"QuitAbortLetter", Keys("L")},
      {"EscThenEnter", {kEsc, kEnter}},
      {"EmptyMessage", Script({Keys("A"), {kEnter}})},
      {"EscInTheMessage", Script({Keys("D"), Keys("typed"), {kEsc}})},
      {"MadeUpNameThenEmptyMessage", Script({Keys("K"), Keys("Bob"), {kEnter, kEnter}})},
  };
  for (const Case& c : cases) {
    for (bool garden : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (garden ? " garden" : " tavern"));
      const PostResult run = Post(kOddLineEnds, garden, c.keys);
      EXPECT_EQ(run.board, kOddLineEnds);
      EXPECT_EQ(run.keysLeft, 0u);
    }
  }
}

TEST(PostToBoardTest, EscOnlyMovesTheBarToQuitAbortAndQuitClearsTheScreen) {
  TempDir dir;
  const std::string path = dir.WriteFile("DARKBAR.TXT", kOddLineEnds);
  ScriptedTerminal term({kEsc, kEnter});
  // The checks sit behind an index test and a search of the screen, so without this flag the test
  // would pass even if Quit/Abort never appeared.
  bool checked = false;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    // Key 1 is the Enter, so the screen seen here is the one Esc left: the menu still up and only
    // the bar moved.
    if (i != 1) return;
    for (int y = 1; y <= kScreenRows; ++y) {
      if (const int x = FindOnRow(s, y, "Quit/Abort")) {
        EXPECT_EQ(s.At(x, y).attr, kBarAttr) << ScreenDump(s);
        // Aladdin is item 1 and Quit/Abort item 12, so it stands 11 rows higher. Its ordinary
        // colour shows that the bar was taken off it and not merely drawn a second time.
        const int aladdin = FindOnRow(s, y - 11, "Aladdin");
        ASSERT_NE(aladdin, 0) << ScreenDump(s);
        EXPECT_EQ(s.At(aladdin, y - 11).attr, Attr(7, 1));
        checked = true;
      }
    }
  };
  testing::ViewerStage app(term);
  KeptMessage kept;
  app.ViewFile = path;
  PostToBoard(app.kit, app.DirectWriteColours, app.ViewFile, false, kept, NoSleeping());
  EXPECT_TRUE(checked);
  for (int y = 1; y <= kScreenRows; ++y) EXPECT_EQ(RowText(app.kit.screen, y), Blanks(80));
  EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), kOddLineEnds);
}

TEST(PostToBoardTest, EmptyMadeUpNameBringsTheMenuBackWithTheBarOnItemOne) {
  // K, empty Enter: menu again. Down, K, a name, Esc: menu again. Then Enter takes item 1.
  const std::vector<Key> keys = Script({{kDown},
                                        Keys("K"),
                                        {kEnter},
                                        {kDown},
                                        Keys("K"),
                                        Keys("Bob"),
                                        {kEsc},
                                        {kEnter},
                                        Keys("msg"),
                                        {kEnter}});
  // Counts the three moments at which the menu must be up: before key 0, before key 3 (after the
  // empty name) and before key 9 (after Esc in the name). The Down keys move the bar off item 1
  // first, so the last Enter yields Aladdin only if the bar was set back.
  int menus = 0;
  const PostResult run =
      Post(CrLfText(kTavern), false, keys, [&](std::size_t i, const Screen& s, const std::string&) {
        bool menu = false;
        for (int y = 1; y <= kScreenRows; ++y)
          if (FindOnRow(s, y, "Select the person the mail is from!")) menu = true;
        if (i == 0 || i == 3 || i == 9) {
          EXPECT_TRUE(menu) << "key " << i << "\n" << ScreenDump(s);
          menus += menu;
        }
        if (i == 2) {
          // The name field: a double frame over rows 1-3, the prompt on row 2.
          EXPECT_EQ(s.At(1, 1).ch, 201) << ScreenDump(s);
          EXPECT_EQ(RowText(s, 2, 2, 28), " Who is this message from? ");
          // The box fills its row exactly: frame at column 1, the 27 characters of the prompt at 2
          // to 28, the 30 cells of the field at 29 to 58, frame at 59.
          EXPECT_EQ(RowText(s, 2, 29, 58), std::string(30, kFill));
          EXPECT_TRUE(RowHasAttr(s, 2, 29, 58, kFieldAttr));
          EXPECT_EQ(s.At(59, 2).ch, 186);
          EXPECT_EQ(RowText(s, 5), Blanks(80)) << "cleared to the full screen";
        }
      });
  EXPECT_EQ(menus, 3);
  EXPECT_EQ(run.board, TavernAfter("`2Aladdin", "msg"));
  EXPECT_EQ(run.keysLeft, 0u);
}

TEST(PostToBoardTest, MessageScreenAndFieldWidth) {
  for (bool garden : {false, true}) {
    SCOPED_TRACE(garden ? "garden" : "tavern");
    const int width = garden ? 50 : 75;
    // Longer than either field. The keys past the width are taken but not stored: 30 of the 80 are
    // lost in the garden and 5 in the tavern, and the Enter still posts the rest.
    const std::string typed(80, 'm');
    const PostResult run =
        Post("", garden, Script({Keys("A"), Keys(typed), {kEnter}}),
             [&](std::size_t i, const Screen& s, const std::string&) {
               if (i != 1) return;
               const std::string heading = "Enter whatever you have to say below:";
               EXPECT_EQ(RowText(s, 3), heading + Blanks(80 - static_cast<int>(heading.size())))
                   << ScreenDump(s);
               EXPECT_TRUE(RowHasAttr(s, 3, 1, static_cast<int>(heading.size()), Attr(15, 1)));
               EXPECT_EQ(RowText(s, 5, 1, width), std::string(width, kFill));
               EXPECT_TRUE(RowHasAttr(s, 5, 1, width, kFieldAttr));
               // The cell after the field has to be blank; a field one cell too wide would pass
               // the checks before this one.
               EXPECT_EQ(s.At(width + 1, 5).ch, ' ');
               for (int y : {1, 2, 4, 6}) EXPECT_EQ(RowText(s, y), Blanks(80)) << "row " << y;
             });
    const std::string kept = typed.substr(0, static_cast<std::size_t>(width));
    if (garden) {
      EXPECT_EQ(run.board, CrLfText({GardenLine("`2Aladdin" + Blanks(13), kept)}));
    } else {
      EXPECT_EQ(run.board, CrLfText({"  `2Aladdin", "  `0" + kept}));
    }
  }
}

TEST(PostToBoardTest, GardenPostThroughTheScreens) {
  const PostResult run =
      Post(CrLfText(Numbered("g", 5)), true,
           Script({Keys("K"), Keys("`4Red`2Green"), {kEnter}, Keys("Hi"), {kEnter}}));
  EXPECT_EQ(run.board, CrLfText(Concat({{"g2", "g3", "g4", "g5"},
                                        {GardenLine("`4Red`2Green" + Blanks(12), "Hi")}})));
}

TEST(PostToBoardTest, ViewerShowsTheNewPostAndLineCount) {
  TempDir dir;
  // Seven lines with an empty one in the kept part: six after the post.
  const std::string path = dir.WriteTextFile(
      "DARKBAR.TXT",
      {"  `2Barak", "  `0First", "  `2Halder", "  `0Second", "", "  `2Violet", "  `0Third"});
  // The first key goes to the viewer and opens the dialogue, B picks Aragorn there, and the final
  // Esc goes to the viewer again and leaves it.
  const std::vector<Key> keys = Script({Keys("a"), Keys("B"), Keys("Hello"), {kEnter}, {kEsc}});
  ScriptedTerminal term(keys);
  const std::size_t escIndex = keys.size() - 1;
  bool sawBefore = false;
  bool sawAfter = false;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 0) {
      // The count before the post is 7, the empty line included. The post drops the first two
      // lines and the empty one, then adds two: 7 - 3 + 2 = 6.
      EXPECT_EQ(TrimRight(RowText(s, 24, 50)), Blanks(13) + "Lines: 7");
      sawBefore = true;
    }
    if (i != escIndex) return;
    std::vector<std::string> rows;
    for (int y = 2; y <= 23; ++y) rows.push_back(TrimRight(RowText(s, y)));
    // One entry for each of the rows 2 to 23. The text begins on row 3, hence the copy from
    // begin() + 1, and the entries not filled must match rows that are empty after trimming.
    std::vector<std::string> expected(22);
    const std::vector<std::string> shown = {"  Halder", "  Second",  "  Violet",
                                            "  Third",  "  Aragorn", "  Hello"};
    std::copy(shown.begin(), shown.end(), expected.begin() + 1);
    EXPECT_EQ(rows, expected) << ScreenDump(s);
    EXPECT_EQ(TrimRight(RowText(s, 24, 50)), Blanks(13) + "Lines: 6");
    sawAfter = true;
  };
  testing::ViewerStage app(term);
  app.ViewFile = path;
  KeptMessage kept;
  // The callback is what the viewer runs for its add key. The new text and count can show at the
  // last Esc only if the viewer loads the file again once the callback returns.
  app.View([&app, &kept] {
    PostToBoard(app.kit, app.DirectWriteColours, app.ViewFile, false, kept, NoSleeping());
  });
  EXPECT_TRUE(sawBefore);
  EXPECT_TRUE(sawAfter);
  EXPECT_EQ(term.KeysLeft(), 0u);
  EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), CrLfText({"  `2Halder", "  `0Second", "  `2Violet",
                                                   "  `0Third", "  `2Aragorn", "  `0Hello"}));
}

// ---- The board changing while the sysop types ----

TEST(PostToBoardTest, PostWrittenByTheGameMeanwhileIsKept) {
  const std::vector<Key> keys = Script({Keys("A"), Keys("Mine"), {kEnter}});
  // Just before the final Enter the message is fully typed but not yet posted. Lines appended at
  // this point survive only if the board is read after that key, not when the dialogue opens.
  const std::size_t enterIndex = keys.size() - 1;
  const PostResult run = Post(CrLfText(kTavern), false, keys,
                              [&](std::size_t i, const Screen&, const std::string& path) {
                                if (i != enterIndex) return;
                                // Binary mode writes the CR LF pairs as they stand; text mode
                                // could turn each line feed into another pair on some platforms.
                                std::FILE* f = std::fopen(path.c_str(), "ab");
                                ASSERT_NE(f, nullptr);
                                std::fputs("  `2Seth Able\r\n  `0The game was here\r\n", f);
                                std::fclose(f);
                              });
  EXPECT_EQ(run.board, CrLfText({kTavern[2], kTavern[3], kTavern[4], kTavern[5], "  `2Seth Able",
                                 "  `0The game was here", "  `2Aladdin", "  `0Mine"}));
}

TEST(PostToBoardTest, BoardRemovedMeanwhileGetsThePostAlone) {
  const std::vector<Key> keys = Script({Keys("A"), Keys("Mine"), {kEnter}});
  const std::size_t enterIndex = keys.size() - 1;
  const PostResult run = Post(CrLfText(kTavern), true, keys,
                              [&](std::size_t i, const Screen&, const std::string& path) {
                                if (i == enterIndex) fs::remove(path);
                              });
  EXPECT_EQ(run.board, CrLfText({GardenLine("`2Aladdin" + Blanks(13), "Mine")}));
}

// ---- A board that is gone, or is no file ----

int RowWith(const Screen& s, std::string_view text) {
  for (int y = 1; y <= kScreenRows; ++y)
    if (FindOnRow(s, y, text)) return y;
  return 0;
}

// Six keys, with the Enter at index 5. The tests below use size() - 1 as the last moment at which
// the board can change before the post is made.
const std::vector<Key> kPostMine = Script({Keys("A"), Keys("Mine"), {kEnter}});
const std::string kMineAlone = CrLfText({"  `2Aladdin", "  `0Mine"});

TEST(PostToBoardTest, ABoardGoneOrNoFileIsPostedToAsAMissingOne) {
  struct Case {
    const char* name;
    // Puts it in the board's place: at Add (false) or while the message is typed (true).
    std::function<bool(const std::string& path)> make;
    bool whileTyping;
  };
  std::vector<Case> cases = {
      {"RemovedBeforeAdd", [](const std::string& path) { return fs::remove(path); }, false},
      {"RemovedWhileTyping", [](const std::string& path) { return fs::remove(path); }, true},
  };
  // Neither is opened: a FIFO without a writer would block the read for good.
  for (const testing::UnusualFile& unusual : testing::UnusualFiles()) {
    for (const bool whileTyping : {false, true}) {
      // The maker is copied into the closure because cases outlives this loop. The name is kept as
      // a bare pointer, so it has to point to text that lives on as well.
      cases.push_back({unusual.what,
                       [make = unusual.make](const std::string& path) {
                         return fs::remove(path) && make(path);
                       },
                       whileTyping});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.whileTyping ? " while typing" : " before Add"));
    TempDir dir;
    const std::string path = dir.WriteFile("DARKBAR.TXT", CrLfText(kTavern));
    ScriptedTerminal term(kPostMine);
    bool made = true;
    if (c.whileTyping) {
      term.beforeKey = [&](std::size_t i, const Screen&) {
        if (i == kPostMine.size() - 1) made = c.make(path);
      };
    } else {
      made = c.make(path);
    }
    testing::ViewerStage app(term);
    KeptMessage kept;
    app.ViewFile = path;
    PostToBoard(app.kit, app.DirectWriteColours, app.ViewFile, false, kept, NoSleeping());
    // Checked only after the post, since in the typing cases the replacement is made inside the
    // hook while PostToBoard runs.
    ASSERT_TRUE(made);
    EXPECT_EQ(term.KeysLeft(), 0u);
    // symlink_status does not follow a link, so this demands that the name itself is now a regular
    // file and not a link leading to one.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), kMineAlone);
  }
}

// A directory in the board's place cannot be replaced: the sysop is told, the message kept.
TEST(PostToBoardTest, ADirectoryInTheBoardsPlaceIsToldAndTheMessageKept) {
  for (bool whileTyping : {false, true}) {
    SCOPED_TRACE(whileTyping ? "made while typing" : "there at Add");
    TempDir dir;
    const std::string path = dir.WriteFile("DARKBAR.TXT", CrLfText(kTavern));
    // The extra Enter answers the message box. The box is therefore on screen before the last key,
    // at index 6, and the replacement while typing happens at index 5.
    const std::vector<Key> keys = Script({kPostMine, {kEnter}});
    ScriptedTerminal term(keys);
    bool told = false;
    auto replace = [&] {
      fs::remove(path);
      fs::create_directory(path);
      // A file inside keeps the directory from being removed as an empty one, and its content,
      // read again after the failed post, shows that nothing in there was touched.
      dir.WriteFile("DARKBAR.TXT/INSIDE", "x");
    };
    if (!whileTyping) replace();
    term.beforeKey = [&](std::size_t i, const Screen& s) {
      if (whileTyping && i == kPostMine.size() - 1) replace();
      if (i != keys.size() - 1) return;
      const int y =
          RowWith(s, "Nothing was posted to DARKBAR.TXT: it is a directory. Press a key!");
      EXPECT_NE(y, 0) << ScreenDump(s);
      told = y != 0;
    };
    testing::ViewerStage app(term);
    KeptMessage kept;
    app.ViewFile = path;
    PostToBoard(app.kit, app.DirectWriteColours, app.ViewFile, false, kept, NoSleeping());
    EXPECT_TRUE(told);
    EXPECT_EQ(term.KeysLeft(), 0u);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(dir.ReadFile("DARKBAR.TXT/INSIDE"), "x");

    // Once the board can be written, the next Add offers the message again: Enter posts it.
    fs::remove_all(path);
    // The terminal goes on counting over both dialogues. The first took keys 0 to 6, so the second
    // has its A at 7 and its Enter at 8, which is when the message field is up.
    const std::size_t again = keys.size();
    term.Add(Script({Keys("A"), {kEnter}}));
    bool offered = false;
    term.beforeKey = [&](std::size_t i, const Screen& s) {
      if (i != again + 1) return;
      EXPECT_EQ(RowText(s, 5, 1, 6), "Mine" + std::string(2, kFill)) << ScreenDump(s);
      offered = true;
    };
    PostToBoard(app.kit, app.DirectWriteColours, app.ViewFile, false, kept, NoSleeping());
    EXPECT_TRUE(offered);
    EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), kMineAlone);
    // An empty board name means that no message is kept. A successful post has to clear it, or the
    // same text would be offered again at the next Add.
    EXPECT_TRUE(kept.board.empty());
  }
}

TEST(PostToBoardTest, AKeptMessageIsOfferedOnItsBoardUntilPostedOrEmptied) {
  TempDir dir;
  const std::string tavern = dir.WriteFile("DARKBAR.TXT", CrLfText(kTavern));
  const std::string inn = dir.WriteFile("BAR.TXT", CrLfText(kTavern));
  // The steps share one terminal and one kept message, so each begins with what the previous one
  // left and their order matters: the last checks that the message emptied before it does not
  // return.
  struct Step {
    const char* name;
    std::string board;
    std::vector<Key> keys;
    // Left empty where the field never comes up, as with Quit/Abort; the test then demands that it
    // was not seen.
    std::string field;  // the message field when it comes up
    bool keptAfter;
  };
  // Eight characters of text and 67 fill cells make the 75 columns of the tavern field.
  const std::string offered = "Kept one" + std::string(67, kFill);
  const std::string empty(75, kFill);
  const std::vector<Step> steps = {
      {"AnotherBoardIsNotOffered", inn, Script({Keys("A"), {kEsc}}), empty, true},
      {"EscKeepsIt", tavern, Script({Keys("A"), {kEsc}}), offered, true},
      {"QuitAbortKeepsIt", tavern, Keys("L"), "", true},
      {"EmptiedWithEnterDropsIt", tavern, Script({Keys("A"), {Alt('d'), kEnter}}), offered, false},
      {"GoneForGood", tavern, Script({Keys("A"), {kEsc}}), empty, false},
  };
  ScriptedTerminal term;
  testing::ViewerStage app(term);
  KeptMessage kept;
  kept.board = tavern;
  kept.message = "Kept one";
  // Grows by the length of each script because key indexes run on from step to step: 0, 2, 4, 5
  // and 8. The field is looked at before key base + 1, right after the A.
  std::size_t base = 0;  // the index of the step's first key
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    term.Add(step.keys);
    bool sawField = false;
    term.beforeKey = [&](std::size_t i, const Screen& s) {
      if (i != base + 1 || step.field.empty()) return;
      EXPECT_EQ(RowText(s, 5, 1, 75), step.field) << ScreenDump(s);
      sawField = true;
    };
    app.ViewFile = step.board;
    PostToBoard(app.kit, app.DirectWriteColours, app.ViewFile, false, kept, NoSleeping());
    base += step.keys.size();
    EXPECT_EQ(term.KeysLeft(), 0u);
    EXPECT_EQ(sawField, !step.field.empty());
    EXPECT_EQ(!kept.board.empty(), step.keptAfter);
    EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), CrLfText(kTavern));
  }
}

// ---- The post as a function of its own ----

TEST(WritePostTest, WhatCannotGoOnABoardIsRefusedAndNothingWritten) {
  struct Case {
    bool garden;
    std::string sender;
    std::string message;
    std::string reason;  // empty: posted
  };
  const std::string nothing = "Nothing was posted to DARKBAR.TXT: ";
  const std::vector<Case> cases = {
      {false, "`2Barak", std::string(75, 'm'), ""},
      {true, "`2Barak", std::string(50, 'm'), ""},
      {false, std::string(110, 's'), "m", ""},
      {false, "`2Barak", std::string(76, 'm'),
       nothing + "the message is longer than 75 characters."},
      {true, "`2Barak", std::string(51, 'm'),
       nothing + "the message is longer than 50 characters."},
      {false, "`2Barak", "", nothing + "the message is empty."},
      {false, "", "m", nothing + "the sender is empty."},
      {false, std::string(111, 's'), "m", nothing + "the sender is longer than 110 characters."},
      {false, "`2Barak", "two\r\nlines", nothing + "the message holds a control character."},
      {false, "`2Barak", "end\x1a", nothing + "the message holds a control character."},
      {false, "`2Barak", "\x1b[2J", nothing + "the message holds a control character."},
      {false, "Bob\n", "m", nothing + "the sender holds a control character."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender + " / " + c.message);
    TempDir dir;
    const std::string path = dir.WriteFile("DARKBAR.TXT", CrLfText(kTavern));
    const PostOutcome outcome = WritePost(path, c.garden, c.sender, c.message, NoSleeping());
    // The outcome carries the full path whether or not the post was made, while the reason shown
    // to the user names only the file.
    EXPECT_EQ(outcome.board, path);
    if (c.reason.empty()) {
      EXPECT_TRUE(outcome.posted()) << outcome.reason;
      // kTavern can stand in for the lines read from disk because none of them is empty or
      // over-long, so reading the file gives back the same list.
      EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), BuildBoard(kTavern, c.garden, c.sender, c.message));
    } else {
      EXPECT_EQ(outcome.status, PostStatus::kUnfit);
      EXPECT_EQ(outcome.reason, c.reason);
      EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), CrLfText(kTavern));
    }
  }
}

TEST(WritePostTest, FailuresNameTheBoardAndTheReason) {
  TempDir dir;
  // Makes a directory under the board's own name, so the path exists but is no file; this has a
  // status of its own, apart from the I/O errors.
  dir.MakeDir("game/GARDEN.TXT");
  const PostOutcome directory =
      WritePost(dir.PathOf("game/GARDEN.TXT"), true, "`2Barak", "m", NoSleeping());
  EXPECT_EQ(directory.status, PostStatus::kNotAFile);
  EXPECT_EQ(directory.reason, "Nothing was posted to GARDEN.TXT: it is a directory.");
  const PostOutcome noDir =
      WritePost(dir.PathOf("none/BAR.TXT"), false, "`2Barak", "m", NoSleeping());
  EXPECT_EQ(noDir.status, PostStatus::kIoError);
  EXPECT_EQ(noDir.ioError, host::kPathNotFound);
  // The reason ends with its full stop. The "Press a key!" seen in the dialogue's box is not part
  // of it, so callers without a screen can use the text as it is.
  EXPECT_EQ(noDir.reason, "Nothing was posted to BAR.TXT: no such directory.");
  // A failed post must not create the directory that was missing.
  EXPECT_FALSE(dir.Exists("none"));
}

}  // namespace
}  // namespace inkpeek::game
