// The lock our posts to one board take: one holder at a time, the file's bytes free to everyone
// meanwhile (the game takes no lock), a file put in the name's place locked instead of the old
// one, and nothing locked or opened where no regular file is.
#include "host/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/files.h"
#include "support/game_fixture.h"

namespace inkpeek::host {
namespace {

using std::chrono::milliseconds;
using testing::TempDir;

TEST(FileLockTest, OneHolderAtATimeAndTheBytesFreeToEveryone) {
  TempDir dir;
  const std::string board = dir.WriteFile("DARKBAR.TXT", "  `2Barak\r\n  `0Hi\r\n");
  FileLock first;
  ASSERT_EQ(LockFile(board, milliseconds(0), first), LockStatus::kLocked);
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(first.StillNamedBy(board));

  FileLock second;
  EXPECT_EQ(LockFile(board, milliseconds(30), second), LockStatus::kTimedOut);
  EXPECT_FALSE(second.held());
  // The game is not held up: it reads and appends as ever.
  EXPECT_EQ(ReadWholeFile(board), "  `2Barak\r\n  `0Hi\r\n");
  AppendToFile(board, "  `2Seth Able\r\n  `0Game\r\n");
  EXPECT_EQ(ReadWholeFile(board), "  `2Barak\r\n  `0Hi\r\n  `2Seth Able\r\n  `0Game\r\n");

  first.Release();
  EXPECT_EQ(LockFile(board, milliseconds(0), second), LockStatus::kLocked);
}

TEST(FileLockTest, ABoardPutInTheNamesPlaceIsLockedInstead) {
  TempDir dir;
  const std::string board = dir.WriteFile("DARKBAR.TXT", "old\r\n");
  FileLock old;
  ASSERT_EQ(LockFile(board, milliseconds(0), old), LockStatus::kLocked);
  ReplaceFile(board, "new\r\n");
  EXPECT_FALSE(old.StillNamedBy(board));
  // The old board's holder does not keep the new one from being locked.
  FileLock now;
  ASSERT_EQ(LockFile(board, milliseconds(0), now), LockStatus::kLocked);
  EXPECT_TRUE(now.StillNamedBy(board));
  FileLock third;
  EXPECT_EQ(LockFile(board, milliseconds(10), third), LockStatus::kTimedOut);
}

TEST(FileLockTest, NoRegularFileNoLock) {
  TempDir dir;
  dir.MakeDir("GARDEN.TXT");
  FileLock lock;
  EXPECT_EQ(LockFile(dir.PathOf("BAR.TXT"), milliseconds(0), lock), LockStatus::kNoFile);
  EXPECT_EQ(LockFile(dir.PathOf("GARDEN.TXT"), milliseconds(0), lock), LockStatus::kNoFile);
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(dir.Exists("BAR.TXT"));
}

}  // namespace
}  // namespace inkpeek::host
