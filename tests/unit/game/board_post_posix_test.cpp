#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/board_post.h"
#include "host/files.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/small_fs.h"
#include "support/unprivileged.h"
#include "support/viewer_stage.h"

// A post's rewrite where only POSIX can put it: in a directory that takes no new file, as a
// user that permissions stop, and in child processes killed at any moment.
namespace inkpeek::game {
namespace {

namespace fs = std::filesystem;
using testing::CrLfText;
using testing::TempDir;

const std::vector<std::string> kTavern = {"  `2Barak",  "  `0First",  "  `2Halder",
                                          "  `0Second", "  `2Violet", "  `0Third"};

std::string TavernAfter(const std::string& sender, const std::string& message) {
  return CrLfText(
      {kTavern[2], kTavern[3], kTavern[4], kTavern[5], "  " + sender, "  `0" + message});
}

constexpr uid_t kNobody = 65534;

// WritePost in a child process, as the unprivileged user where the tests run as root (whom
// permissions do not stop); what it reported: its status, "in-place " or "swapped ", and its
// reason.
std::string PostInChild(const std::string& path, const std::string& message) {
  if (geteuid() == 0) {
    if (const std::string closed = testing::ClosedToOthers(path); !closed.empty()) {
      return "skip: " + closed + " cannot be entered by other users (see TMPDIR)";
    }
  }
  int result[2];
  if (pipe(result) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    const PostOutcome outcome = WritePost(path, false, "`2Aladdin", message);
    const std::string report = std::to_string(static_cast<int>(outcome.status)) + " " +
                               (outcome.inPlace ? "in-place " : "swapped ") + outcome.reason;
    if (write(result[1], report.data(), report.size()) < 0) _exit(3);
    _exit(0);
  }
  close(result[1]);
  std::string report;
  char buf[256];
  for (ssize_t n; (n = read(result[0], buf, sizeof buf)) > 0;) report.append(buf, n);
  close(result[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the child failed: " + std::to_string(status);
  }
  return report;
}

// A game directory `game` that takes no new file (mode 0555) around its board `board` that the
// child may write (mode 0640, theirs).
void MakeRoomless(const std::string& game, const std::string& board) {
  if (geteuid() == 0) {
    ASSERT_EQ(chown(game.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(board.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod(board.c_str(), 0640), 0);
  ASSERT_EQ(chmod(game.c_str(), 0555), 0);
}

// A game directory that takes no new file (mode 0555) around a board we may write: the board
// is written over in place. Run as a user that permissions stop.
TEST(WritePostTest, ADirectoryWithoutRoomForATemporaryGetsTheBoardWrittenInPlace) {
  TempDir dir;
  const std::string game = dir.MakeDir("game");
  const std::string path = dir.WriteFile("game/DARKBAR.TXT", CrLfText(kTavern));
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  }
  MakeRoomless(game, path);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const std::string report = PostInChild(path, "In place");
  if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, std::to_string(static_cast<int>(PostStatus::kPosted)) + " in-place ");
  EXPECT_EQ(dir.ReadFile("game/DARKBAR.TXT"), TavernAfter("`2Aladdin", "In place"));
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(fs::directory_iterator(game)->path().filename(), "DARKBAR.TXT");
  chmod(game.c_str(), 0755);
}

// The same on a disk that is full, or read-only: nothing of the post is written, the old board
// stays whole, and the reason is told. The new board needs one more block of the small file
// system than the old one has.
TEST(WritePostTest, AFullOrReadOnlyDiskLeavesTheBoardWholeWhenWrittenInPlace) {
  std::string old;
  for (int i = 0; old.size() < 4100; ++i) {
    old += "  `2Old " + std::to_string(i) + "\r\n  `0" + std::string(40, 'o') + "\r\n";
  }
  old.resize(4090 - 2);
  old += "\r\n";
  const std::string message(75, 'm');
  ASSERT_GT(
      BuildBoard(host::SplitTextLines(old, kBoardLineMax), false, "`2Aladdin", message).size(),
      4096u);
  const struct {
    const char* what;
    bool readOnly;
    std::string reason;
  } cases[] = {
      {"full", false, "write error."},
      {"read-only", true, "permission denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::SmallFileSystem disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const std::string game = disk.Path() + "/game";
    ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
    const std::string path = game + "/DARKBAR.TXT";
    {
      std::FILE* out = std::fopen(path.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      ASSERT_EQ(std::fwrite(old.data(), 1, old.size(), out), old.size());
      ASSERT_EQ(std::fclose(out), 0);
    }
    MakeRoomless(game, path);
    ASSERT_TRUE(c.readOnly ? disk.MakeReadOnly() : disk.Fill());
    const std::string report = PostInChild(path, message);
    if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, std::to_string(static_cast<int>(PostStatus::kIoError)) +
                          " swapped Nothing was posted to DARKBAR.TXT: " + c.reason);
    EXPECT_EQ(host::ReadWholeFile(path), old);
  }
}

// A board without any write permission bit is not posted to, by root either.
TEST(WritePostTest, ABoardWithoutWritePermissionIsRefused) {
  TempDir dir;
  const std::string path = dir.WriteFile("DARKBAR.TXT", CrLfText(kTavern));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const PostOutcome outcome = WritePost(path, false, "`2Barak", "Root too");
  EXPECT_EQ(outcome.status, PostStatus::kIoError);
  EXPECT_EQ(outcome.ioError, host::kAccessDenied);
  EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), CrLfText(kTavern));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

int TempFilesIn(const std::string& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    count += entry.path().filename().string().rfind(".inkpeek.", 0) == 0;
  }
  return count;
}

// Runs the whole rewrite of a post in a child process; returns its pid.
pid_t StartRewrite(const std::string& path, const std::string& message) {
  const pid_t child = fork();
  if (child == 0) {
    _exit(WritePost(path, false, "`2Barak", message).posted() ? 0 : 1);
  }
  return child;
}

TEST(BoardRewriteKillTest, BoardIsAlwaysTheOldOrTheNewBytes) {
  TempDir dir;
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    lines.push_back("  `2Player " + std::to_string(i) + " " +
                    std::string(90, static_cast<char>('a' + i % 26)));
  }
  const std::string path = dir.WriteFile("DARKBAR.TXT", CrLfText(lines));
  ASSERT_GT(CrLfText(lines).size(), 200000u);

  // Kill moments are spread over the time a rewrite takes here (read, write, sync, rename),
  // measured on a few undisturbed ones, so that every stage gets hit.
  long slowestUs = 0;
  for (int i = 0; i < 3; ++i) {
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = StartRewrite(path, "calibration");
    ASSERT_GE(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    slowestUs = std::max<long>(
        slowestUs, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()));
  }
  // Bounded, so that a slow disk does not make the test take minutes.
  const int windowUs = static_cast<int>(std::clamp<long>(slowestUs * 6 / 5, 2000, 60000));

  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> delay(0, windowUs);
  constexpr int kRounds = 200;
  int sawOld = 0, sawNew = 0, finished = 0, strays = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string before = host::ReadWholeFile(path);
    const std::string message = "round " + std::to_string(round);
    const std::string after =
        BuildBoard(host::SplitTextLines(before, kBoardLineMax), false, "`2Barak", message);
    const pid_t child = StartRewrite(path, message);
    ASSERT_GE(child, 0);
    usleep(static_cast<useconds_t>(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const std::string now = host::ReadWholeFile(path);
    const bool isOld = now == before;
    const bool isNew = now == after;
    ASSERT_TRUE(isOld || isNew) << "round " << round << ": " << now.size() << " bytes";
    sawOld += isOld;
    sawNew += isNew;
    // Each run first removes what the killed one before it left: never more than one.
    const int temps = TempFilesIn(dir.path());
    if (WIFEXITED(status)) {
      ++finished;
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(isNew);
      EXPECT_EQ(temps, 0) << "a finished rewrite left a temporary file";
    } else {
      EXPECT_LE(temps, 1);
      strays += temps;
    }
  }
  // The next run that writes there leaves none behind.
  const pid_t last = StartRewrite(path, "after the kills");
  int status = 0;
  ASSERT_EQ(waitpid(last, &status, 0), last);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(TempFilesIn(dir.path()), 0);
  std::printf(
      "kill test: rewrite takes up to %ld us, kills within %d us; %d rounds: board old %d, new "
      "%d; rewrites finished before the kill %d; rounds that found a killed one's temporary file "
      "%d, none after the next run\n",
      slowestUs, windowUs, kRounds, sawOld, sawNew, finished, strays);
}

// ---- The screen's Add when the write fails ----

using testing::kEnter;
using testing::kEsc;
using testing::Key;
using testing::Keys;
using testing::RowText;
using testing::ScriptedTerminal;

const char kFill = '\xB0';

std::vector<Key> Script(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

int RowWith(const Screen& s, std::string_view text) {
  for (int y = 1; y <= kScreenRows; ++y)
    if (testing::FindOnRow(s, y, text)) return y;
  return 0;
}

// The first sender (Aladdin) and the message "Mine".
const std::vector<Key> kPostMine = Script({Keys("A"), Keys("Mine"), {kEnter}});

// The whole file, or nothing when it cannot be read.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text inside the message box that says why nothing was posted, or nothing.
std::string NothingPostedBox(const Screen& s) {
  const int y = RowWith(s, "Nothing was posted");
  if (y == 0) return "(no message)";
  const std::string row = RowText(s, y);
  const std::size_t left = row.find('\xBA');
  const std::size_t right = row.rfind('\xBA');
  if (left == std::string::npos || right <= left + 2) return "(no frame)";
  return row.substr(left + 2, right - left - 3);
}

// One post to the board at `path` that `breakIt` makes fail while the message is typed, then
// the next Add: the message is offered again and, once `mend` (when there is one) has put the
// cause right, Enter posts it; without one, Esc leaves it kept. What happened, in words.
std::string PostThatFailsAndAgain(const std::string& path, const std::function<void()>& breakIt,
                                  const std::function<void()>& mend) {
  const std::string before = FileBytes(path);
  ScriptedTerminal term;
  term.Add(kPostMine);
  term.Add(kEnter);  // closes the box
  std::string report;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == kPostMine.size() - 1) breakIt();
    if (i == kPostMine.size()) report = NothingPostedBox(s);
  };
  testing::ViewerStage app(term);
  KeptMessage kept;
  PostToBoard(app.kit, app.DirectWriteColours, path, false, kept);
  if (term.KeysLeft() != 0) report += " [keys left]";
  if (FileBytes(path) != before) report += " [the board changed]";
  if (kept.board != path || kept.message != "Mine") report += " [the message was not kept]";

  if (mend) mend();
  const std::size_t again = kPostMine.size() + 1;
  term.Add(Script({Keys("A"), {mend ? kEnter : kEsc}}));
  bool offered = false;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == again + 1) offered = RowText(s, 5, 1, 6) == "Mine" + std::string(2, kFill);
  };
  PostToBoard(app.kit, app.DirectWriteColours, path, false, kept);
  if (!offered) report += " [not offered again]";
  if (mend && FileBytes(path) != TavernAfter("`2Aladdin", "Mine"))
    report += " [not posted once mended]";
  return report;
}

// A post the file system refuses is told in the command line's words; the board stays whole,
// the message is kept for the next Add, and the session goes on.
TEST(PostToBoardTest, AWriteThatFailsIsToldAndTheMessageOfferedAgain) {
  {
    SCOPED_TRACE("the game directory went away");
    TempDir dir;
    const std::string path = dir.WriteFile("game/DARKBAR.TXT", CrLfText(kTavern));
    const std::string report = PostThatFailsAndAgain(
        path, [&] { fs::rename(dir.PathOf("game"), dir.PathOf("gone")); },
        [&] { fs::rename(dir.PathOf("gone"), dir.PathOf("game")); });
    // The board went with its directory, so it is not there to stay as it was.
    EXPECT_EQ(report,
              "Nothing was posted to DARKBAR.TXT: no such directory. Press a key! [the "
              "board changed]");
  }
  {
    SCOPED_TRACE("a full disk");
    testing::SmallFileSystem disk;
    if (!disk.Mounted()) {
      std::printf("a full disk: %s, left out\n", disk.Why().c_str());
    } else {
      const std::string path = disk.Path() + "/DARKBAR.TXT";
      testing::WriteTextFile(path, kTavern);
      const std::string report = PostThatFailsAndAgain(
          path, [&] { ASSERT_TRUE(disk.Fill()); }, [&] { fs::remove(disk.Path() + "/.filler"); });
      EXPECT_EQ(report, "Nothing was posted to DARKBAR.TXT: write error. Press a key!");
    }
  }
  {
    SCOPED_TRACE("a read-only file system");
    testing::SmallFileSystem disk;
    if (!disk.Mounted()) {
      std::printf("a read-only file system: %s, left out\n", disk.Why().c_str());
    } else {
      const std::string path = disk.Path() + "/DARKBAR.TXT";
      testing::WriteTextFile(path, kTavern);
      const std::string report =
          PostThatFailsAndAgain(path, [&] { ASSERT_TRUE(disk.MakeReadOnly()); }, {});
      EXPECT_EQ(report, "Nothing was posted to DARKBAR.TXT: permission denied. Press a key!");
    }
  }
  {
    SCOPED_TRACE("a board without write permission");
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string game = dir.MakeDir("game");
    const std::string path = dir.WriteFile("game/DARKBAR.TXT", CrLfText(kTavern));
    // The user's own board in the user's own directory: only the mode bits stand in the way.
    ASSERT_EQ(chown(game.c_str(), testing::UnprivilegedUid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(path.c_str(), testing::UnprivilegedUid(), static_cast<gid_t>(-1)), 0);
    std::string why;
    const std::optional<std::string> report = testing::AsUnprivileged(
        [&] {
          return PostThatFailsAndAgain(
              path, [&] { chmod(path.c_str(), 0444); }, [&] { chmod(path.c_str(), 0644); });
        },
        why);
    if (!report) GTEST_SKIP() << why;
    EXPECT_EQ(*report, "Nothing was posted to DARKBAR.TXT: permission denied. Press a key!");
  }
}

}  // namespace
}  // namespace inkpeek::game
