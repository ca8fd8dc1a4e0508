// The file algorithms every host shares, run on each: the watch of a board for being only
// added to and the checked rewrite (their time taken from a scripted clock), the replace and
// the reader of a growing file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/io_error.h"
#include "support/game_fixture.h"
#include "support/scripted_clock.h"

namespace inkpeek::host {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedClock;
using testing::TempDir;

void Append(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// The bytes written anew at the same size, and stamped a second later, so that the change is
// seen whatever the resolution of the file system's times.
void RewriteAtTheSameSize(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
}

// The temporary files a replace may have left, which the file lists never show.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> out;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (IsReplaceTempName(name)) out.push_back(name);
  }
  return out;
}

// What the game does to the board, and when, during a watch of 10 ms.
TEST(BoardWatchTest, AppendsAreToldFromRewrites) {
  struct Case {
    const char* name;
    std::function<void(ScriptedClock&, const std::string&)> game;
    bool onlyGrows;
  };
  const std::vector<Case> cases = {
      {"Appends",
       [](ScriptedClock& clock, const std::string& path) {
         clock.At(1000, [path] { Append(path, "game\r\n"); });
         clock.At(6000, [path] { Append(path, "more\r\n"); });
       },
       true},
      // A write stamps the file before it makes it longer: an append is seen half-done.
      {"AppendSeenHalfDone",
       [](ScriptedClock& clock, const std::string& path) {
         clock.At(1000, [path] { RewriteAtTheSameSize(path, "old\r\n"); });
         clock.At(2500, [path] { Append(path, "game\r\n"); });
       },
       true},
      {"RewrittenAtTheSameSize",
       [](ScriptedClock& clock, const std::string& path) {
         clock.At(1000, [path] { RewriteAtTheSameSize(path, "new\r\n"); });
       },
       false},
      // A change still being judged when the time is up is judged before the watch ends.
      {"RewrittenAtTheEnd",
       [](ScriptedClock& clock, const std::string& path) {
         clock.At(9950, [path] { RewriteAtTheSameSize(path, "new\r\n"); });
       },
       false},
      {"MadeShorter",
       [](ScriptedClock& clock, const std::string& path) {
         clock.At(1000, [path] { std::ofstream(path, std::ios::binary | std::ios::trunc) << "o"; });
       },
       false},
#ifndef _WIN32
      // Windows lets no program rename another file over one that we hold open.
      {"RenamedOver",
       [](ScriptedClock& clock, const std::string& path) {
         clock.At(1000, [path] {
           std::ofstream(path + ".game", std::ios::binary) << "old\r\ngame\r\n";
           fs::rename(path + ".game", path);
         });
       },
       false},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string board = dir.WriteFile("BAR.TXT", "old\r\n");
    const FileSnapshot read = TakeSnapshot(board);
    ASSERT_EQ(read.kind(), FileSnapshot::Kind::kFile);
    ScriptedClock clock;
    c.game(clock, board);
    EXPECT_EQ(OnlyGrowsFor(read, 10, clock), c.onlyGrows);
    // A watch that says "only added to" has lasted its whole time on the clock.
    if (c.onlyGrows) {
      EXPECT_GE(clock.now, 10000);
    }
  }
}

TEST(RewriteTest, LinesAddedMeanwhileAreTakenInAndAChangedBoardIsLeftAlone) {
  TempDir dir;
  const std::string board = dir.WriteFile("BAR.TXT", "one\r\n");
  FileSnapshot basis = TakeSnapshot(board);
  ASSERT_EQ(basis.kind(), FileSnapshot::Kind::kFile);
  EXPECT_TRUE(basis.steady());
  EXPECT_EQ(basis.bytes(), "one\r\n");
  // The game adds a line after our read: it is carried over, after our text.
  AppendToFile(board, "two, from the game\r\n");
  ScriptedClock clock;
  RewriteOptions options;
  options.settleMs = 20;
  options.clock = &clock;
  RewriteResult result = RewriteIfUnchanged(board, basis, "ours\r\n", options);
  EXPECT_EQ(result.status, RewriteResult::Status::kReplaced);
  EXPECT_EQ(result.appended, "two, from the game\r\n");
  EXPECT_EQ(ReadWholeFile(board), "ours\r\ntwo, from the game\r\n");
  // The replaced board is read once it has held still for the settle, on the given clock.
  ASSERT_TRUE(result.replaced.has_value());
  EXPECT_EQ(*result.replaced, "one\r\ntwo, from the game\r\n");
  EXPECT_GE(clock.now, 20000);
  EXPECT_TRUE(Leftovers(dir.path()).empty());

  // Rewritten by the game (not only added to): nothing of ours is written.
  FileSnapshot again = TakeSnapshot(board);
  dir.WriteFile("BAR.TXT", "the game's own\r\n");
  EXPECT_EQ(RewriteIfUnchanged(board, again, "lost\r\n", options).status,
            RewriteResult::Status::kChanged);
  EXPECT_EQ(ReadWholeFile(board), "the game's own\r\n");
  EXPECT_TRUE(Leftovers(dir.path()).empty());

  // A board that was missing must still be missing.
  FileSnapshot none = TakeSnapshot(dir.PathOf("GARDEN.TXT"));
  EXPECT_EQ(none.kind(), FileSnapshot::Kind::kMissing);
  dir.WriteFile("GARDEN.TXT", "made meanwhile\r\n");
  EXPECT_EQ(RewriteIfUnchanged(dir.PathOf("GARDEN.TXT"), none, "x", options).status,
            RewriteResult::Status::kChanged);
  EXPECT_EQ(ReadWholeFile(dir.PathOf("GARDEN.TXT")), "made meanwhile\r\n");
}

int ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const IoError& error) {
    return error.code;
  }
  return 0;
}

TEST(ReplaceTest, TheNewBytesGoInWholeAndNoTemporaryStays) {
  TempDir dir;
  const std::string board = dir.WriteFile("DARKBAR.TXT", "old\r\n");
  ReplaceFile(board, "new\r\n");
  EXPECT_EQ(dir.ReadFile("DARKBAR.TXT"), "new\r\n");
  // A file not there yet is made; a directory in the name's place is refused, left as it was.
  ReplaceFile(dir.PathOf("GARDEN.TXT"), "");
  EXPECT_EQ(FileSize(dir.PathOf("GARDEN.TXT")), 0);
  dir.MakeDir("BAR.TXT");
  EXPECT_EQ(ErrorOf([&] { ReplaceFile(dir.PathOf("BAR.TXT"), "x"); }), kAccessDenied);
  EXPECT_EQ(KindOf(dir.PathOf("BAR.TXT")), FileKind::kDirectory);
  EXPECT_EQ(ErrorOf([&] { ReplaceFile(dir.PathOf("NONE/BAR.TXT"), "x"); }), kPathNotFound);
  EXPECT_TRUE(Leftovers(dir.path()).empty());
}

// A log read in pieces while the game adds to it.
TEST(FileReaderTest, ReadsInPiecesAndOnOnceTheFileHasGrown) {
  TempDir dir;
  const std::string log = dir.WriteFile("LOGNOW.TXT", "0123456789");
  FileReader reader(log);
  char buf[16] = {};
  EXPECT_EQ(reader.ReadAt(0, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(reader.ReadAt(8, buf, 16), 2u);  // short only at the end
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(reader.ReadAt(10, buf, 16), 0u);
  EXPECT_EQ(reader.Stamp(), reader.StampOfPath());
  Append(log, "ab");
  EXPECT_EQ(reader.Stamp().size, 12);
  EXPECT_EQ(reader.ReadAt(10, buf, 16), 2u);
  EXPECT_EQ(std::string(buf, 2), "ab");
  EXPECT_EQ(ErrorOf([&] { FileReader missing(dir.PathOf("NONE.TXT")); }), kFileNotFound);
  dir.MakeDir("LORD");
  EXPECT_EQ(ErrorOf([&] { FileReader directory(dir.PathOf("LORD")); }), kFileNotFound);
}

}  // namespace
}  // namespace inkpeek::host
