// The board's lock between processes: another process waits for it, and gets it when the
// holder is killed, without anything left behind to clean up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "host/file_lock.h"
#include "support/game_fixture.h"

namespace inkpeek::host {
namespace {

using std::chrono::milliseconds;

TEST(FileLockProcessTest, AKilledHoldersLockIsTakenBack) {
  testing::TempDir dir;
  const std::string board = dir.WriteFile("DARKBAR.TXT", "  `2Barak\r\n  `0Hi\r\n");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    FileLock lock;
    if (LockFile(board, milliseconds(0), lock) != LockStatus::kLocked) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  FileLock lock;
  EXPECT_EQ(LockFile(board, milliseconds(30), lock), LockStatus::kTimedOut);
  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(LockFile(board, milliseconds(0), lock), LockStatus::kLocked);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace inkpeek::host
