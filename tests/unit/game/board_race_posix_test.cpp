// Posts made while a second process writes the board the ways a game does: appending a line at
// a time, truncating and writing the file in place, writing a file of its own and renaming it
// over the board, and rewriting the board in a tight loop. Nothing the game wrote may be lost,
// no line may be torn, and a post is on the board exactly when it was reported posted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game/board_post.h"
#include "host/files.h"
#include "support/game_fixture.h"
#include "support/render_stage.h"
#include "support/scripted_terminal.h"

namespace inkpeek::game {
namespace {

using testing::CrLfText;
using testing::TempDir;

enum class GameWay { kAppendPerLine, kTruncateInPlace, kTempAndRename, kRewriteLoop };

const char* WayName(GameWay way) {
  switch (way) {
    case GameWay::kAppendPerLine:
      return "append per line";
    case GameWay::kTruncateInPlace:
      return "truncate and write in place";
    case GameWay::kTempAndRename:
      return "write a temporary file and rename";
    case GameWay::kRewriteLoop:
      return "rewrite loop";
  }
  return "?";
}

volatile sig_atomic_t gStop = 0;

void OnStop(int) {
  gStop = 1;
}

std::string GameLine(int n) {
  return "  `2Game line " + std::to_string(n);
}

std::string ReadFd(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Writes one line per call, as a game that writes line by line does, so that a reader can find
// the board half written.
void WriteLines(int fd, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string bytes = line + "\r\n";
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(3);
  }
}

// The game: writes its numbered lines into the board until SIGTERM, then reports how many it
// wrote on `reportFd`.
[[noreturn]] void RunGame(GameWay way, const std::string& board, int reportFd) {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigaction(SIGTERM, &sa, nullptr);
  int written = 0;
  int cycle = 0;
  const std::string gameTemp = board.substr(0, board.rfind('/') + 1) + "GAME$$$.TMP";
  while (!gStop) {
    ++cycle;
    switch (way) {
      case GameWay::kAppendPerLine: {
        const int fd = open(board.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd < 0) _exit(2);
        WriteLines(fd, {GameLine(++written)});
        close(fd);
        usleep(1000);
        break;
      }
      case GameWay::kTruncateInPlace:
      case GameWay::kRewriteLoop: {
        // One open for the whole read, truncate and write, as a game holding its file does.
        const int fd = open(board.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0) _exit(2);
        std::vector<std::string> lines = host::SplitTextLines(ReadFd(fd), 1000);
        // The loop adds a line of its own only now and then: mostly it writes the same board.
        if (way == GameWay::kTruncateInPlace || cycle % 50 == 0)
          lines.push_back(GameLine(++written));
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) _exit(3);
        WriteLines(fd, lines);
        close(fd);
        if (way == GameWay::kTruncateInPlace) usleep(20000);
        break;
      }
      case GameWay::kTempAndRename: {
        const int in = open(board.c_str(), O_RDONLY);
        std::vector<std::string> lines;
        if (in >= 0) {
          lines = host::SplitTextLines(ReadFd(in), 1000);
          close(in);
        }
        lines.push_back(GameLine(++written));
        const int out = open(gameTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) _exit(2);
        WriteLines(out, lines);
        close(out);
        if (rename(gameTemp.c_str(), board.c_str()) != 0) _exit(4);
        usleep(20000);
        break;
      }
    }
  }
  const std::string report = std::to_string(written);
  if (write(reportFd, report.data(), report.size()) < 0) _exit(5);
  _exit(0);
}

struct RaceFigures {
  int tried = 0;
  int posted = 0;
  int kept = 0;
  int notPosted = 0;
  int gameWritten = 0;
  int gameKept = 0;
  int carried = 0;
};

std::string Message(int k) {
  return "Sysop post " + std::to_string(k);
}

class BoardRaceTest : public ::testing::TestWithParam<GameWay> {};

TEST_P(BoardRaceTest, NothingTheGameWroteIsLost) {
  const GameWay way = GetParam();
  TempDir dir;
  constexpr int kFiller = 200;
  std::vector<std::string> filler;
  for (int i = 1; i <= kFiller; ++i) filler.push_back("  `2Filler " + std::to_string(i));
  const std::string board = dir.WriteFile("DARKBAR.TXT", CrLfText(filler));

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    close(pipeFds[0]);
    RunGame(way, board, pipeFds[1]);
  }
  close(pipeFds[1]);
  // Let the game get going first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const int posts = way == GameWay::kRewriteLoop ? 20 : 40;
  // A board rewritten without a pause never holds still: each of those posts waits out its
  // patience, kept short here.
  PostPatience patience;
  if (way == GameWay::kRewriteLoop) patience.retryFor = std::chrono::milliseconds(300);
  std::map<std::string, bool> reported;  // message -> reported posted
  RaceFigures f;
  for (int k = 1; k <= posts; ++k) {
    ++f.tried;
    const std::string message = Message(k);
    const PostOutcome outcome = WritePost(board, false, "`2Barak", message, patience);
    const bool ok = outcome.posted();
    EXPECT_TRUE(ok || outcome.status == PostStatus::kBoardBusy) << outcome.reason;
    f.carried += outcome.carriedLines;
    if (outcome.status == PostStatus::kBoardBusy) {
      EXPECT_NE(outcome.reason.find("DARKBAR.TXT"), std::string::npos) << outcome.reason;
    }
    reported[message] = ok;
    f.posted += ok;
    f.notPosted += !ok;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  kill(game, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game failed: " << status;
  f.gameWritten = std::stoi(ReadFd(pipeFds[0]));
  close(pipeFds[0]);

  const std::vector<std::string> lines = host::SplitTextLines(dir.ReadFile("DARKBAR.TXT"), 1000);
  std::map<std::string, int> count;
  int torn = 0;
  for (const std::string& line : lines) {
    ++count[line];
    const bool known = line.rfind("  `2Filler ", 0) == 0 || line.rfind("  `2Game line ", 0) == 0 ||
                       line == "  `2Barak" || line.rfind("  `0Sysop post ", 0) == 0;
    torn += !known;
  }
  EXPECT_EQ(torn, 0) << "lines that are no whole line of the game or of a post";
  int duplicated = 0;
  for (int n = 1; n <= f.gameWritten; ++n) {
    const int c = count[GameLine(n)];
    f.gameKept += c > 0;
    duplicated += c > 1;
    EXPECT_GT(c, 0) << GameLine(n) << " was lost";
  }
  EXPECT_EQ(duplicated, 0);
  for (const auto& [message, posted] : reported) {
    const bool there = count["  `0" + message] > 0;
    f.kept += there;
    EXPECT_LE(count["  `0" + message], 1) << message;
    // A game that renames its own file over the board can put back a board it read before the
    // post: that post is the game's to lose. Every other way keeps every post reported posted.
    if (!posted || way != GameWay::kTempAndRename) {
      EXPECT_EQ(there, posted) << message << (posted ? " was reported posted" : " was not posted");
    }
  }
  std::printf(
      "board race, %s: posts tried %d, posted %d, kept %d, not posted %d; game lines written %d, "
      "kept %d (carried over by a post %d)\n",
      WayName(way), f.tried, f.posted, f.kept, f.notPosted, f.gameWritten, f.gameKept, f.carried);
}

INSTANTIATE_TEST_SUITE_P(Ways, BoardRaceTest,
                         ::testing::Values(GameWay::kAppendPerLine, GameWay::kTruncateInPlace,
                                           GameWay::kTempAndRename, GameWay::kRewriteLoop),
                         [](const ::testing::TestParamInfo<GameWay>& test) {
                           switch (test.param) {
                             case GameWay::kAppendPerLine:
                               return std::string("AppendPerLine");
                             case GameWay::kTruncateInPlace:
                               return std::string("TruncateInPlace");
                             case GameWay::kTempAndRename:
                               return std::string("TempAndRename");
                             case GameWay::kRewriteLoop:
                               return std::string("RewriteLoop");
                           }
                           return std::string("Unknown");
                         });

// ---- The sysop's Add on a board that never holds still ----

TEST(BoardBusyTest, ThePostIsGivenUpTheSysopToldAndTheMessageOfferedAgain) {
  using testing::kEnter;
  using testing::Keys;
  TempDir dir;
  std::vector<std::string> filler;
  for (int i = 1; i <= 50; ++i) filler.push_back("  `2Filler " + std::to_string(i));
  const std::string board = dir.WriteFile("DARKBAR.TXT", CrLfText(filler));
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    close(pipeFds[0]);
    RunGame(GameWay::kRewriteLoop, board, pipeFds[1]);
  }
  close(pipeFds[1]);

  std::vector<testing::Key> keys = Keys("A");
  for (testing::Key k : Keys("Busy one")) keys.push_back(k);
  keys.push_back(kEnter);
  keys.push_back(kEnter);  // the message box
  testing::ScriptedTerminal term(keys);
  bool told = false;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i != keys.size() - 1) return;
    for (int y = 1; y <= kScreenRows; ++y) {
      if (testing::FindOnRow(
              s, y,
              " Nothing was posted to DARKBAR.TXT: the game kept changing it. Press a key! ")) {
        told = true;
      }
    }
    EXPECT_TRUE(told) << testing::ScreenDump(s);
  };
  testing::RenderStage stage(term);
  KeptMessage kept;
  const auto started = std::chrono::steady_clock::now();
  PostToBoard(stage.kit, stage.DirectWriteColours, board, false, kept);
  const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
  kill(game, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  const int written = std::stoi(ReadFd(pipeFds[0]));
  close(pipeFds[0]);
  EXPECT_TRUE(told);
  EXPECT_EQ(term.KeysLeft(), 0u);
  EXPECT_EQ(kept.board, board);
  EXPECT_EQ(kept.message.str(), "Busy one");
  // The board is the game's alone: every line it had and every line the game added.
  std::vector<std::string> expected = filler;
  for (int n = 1; n <= written; ++n) expected.push_back(GameLine(n));
  EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), CrLfText(expected));
  std::printf("board that never holds still: given up after %lld ms; game lines written %d\n",
              static_cast<long long>(tookMs), written);

  // The game done, the next Add offers the message: Enter posts it.
  term.Add({testing::Key{'A', 0}, kEnter});
  term.beforeKey = {};
  PostToBoard(stage.kit, stage.DirectWriteColours, board, false, kept);
  const std::vector<std::string> lines = host::SplitTextLines(dir.ReadFile("DARKBAR.TXT"), 1000);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "  `2Aladdin");
  EXPECT_EQ(lines.back(), "  `0Busy one");
  EXPECT_TRUE(kept.board.empty());
}

// ---- A game that still has the old board open when the new one is swapped in ----

struct LateCase {
  const char* name;
  // What the game writes into the old board (its bytes in, its new bytes out) once the new
  // board has taken its name; true: in place through its open file, false: appended.
  bool inPlace;
  std::string (*write)(const std::string& old);
  std::vector<std::string> after;  // the board's lines at the end
};

const std::vector<std::string> kOld = {"  `2Barak", "  `0First", "  `2Halder", "  `0Second"};

TEST(BoardLateWritesTest, LinesWrittenIntoTheOldBoardAfterTheSwapAreCarriedOver) {
  const std::vector<LateCase> cases = {
      {"AppendsALine",
       false,
       [](const std::string&) { return std::string("  `2Game line 1\r\n"); },
       {"  `2Halder", "  `0Second", "  `2Barak", "  `0Mine", "  `2Game line 1"}},
      // The game's own post: its oldest post dropped, its post added.
      {"RewritesItWithAPost",
       true,
       [](const std::string& old) {
         const std::vector<std::string> lines = host::SplitTextLines(old, 1000);
         return CrLfText({lines[2], lines[3], "  `2Turgon", "  `0The game's post"});
       },
       {"  `2Halder", "  `0Second", "  `2Barak", "  `0Mine", "  `2Turgon", "  `0The game's post"}},
      {"RewritesItTheSame",
       true,
       [](const std::string& old) { return old; },
       {"  `2Halder", "  `0Second", "  `2Barak", "  `0Mine"}},
      // Nothing matched: kept whole rather than lost.
      {"RewritesItWithNothingOld",
       true,
       [](const std::string&) {
         return CrLfText({"  `2Turgon", "  `0All new"});
       },
       {"  `2Halder", "  `0Second", "  `2Barak", "  `0Mine", "  `2Turgon", "  `0All new"}},
  };
  for (const LateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string board = dir.WriteFile("DARKBAR.TXT", CrLfText(kOld));
    struct stat before {};
    ASSERT_EQ(stat(board.c_str(), &before), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
      const int fd = open(board.c_str(), O_RDWR);
      if (fd < 0 || write(ready[1], "x", 1) != 1) _exit(2);
      // Until the board's name leads to another file: the post has swapped its board in.
      for (int i = 0; i < 20000; ++i) {
        struct stat now {};
        if (stat(board.c_str(), &now) == 0 && now.st_ino != before.st_ino) break;
        usleep(100);
      }
      const std::string bytes = c.write(ReadFd(fd));
      if (c.inPlace && (ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) < 0)) {
        _exit(3);
      }
      // Appending through the file it holds, not through the name.
      if (!c.inPlace && (lseek(fd, 0, SEEK_END) < 0 || write(fd, bytes.data(), bytes.size()) < 0)) {
        _exit(3);
      }
      _exit(0);
    }
    char x;
    ASSERT_EQ(read(ready[0], &x, 1), 1);
    close(ready[0]);
    close(ready[1]);
    const PostOutcome outcome = WritePost(board, false, "`2Barak", "Mine");
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(outcome.posted()) << outcome.reason;
    EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), CrLfText(c.after));
    EXPECT_EQ(outcome.carriedLines, static_cast<int>(c.after.size()) - 4);
  }
}

}  // namespace
}  // namespace inkpeek::game
