#include "viewer/followed_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/text_lines.h"
#include "support/game_fixture.h"
#include "support/text_lines_support.h"

// The game's writes as a POSIX game makes them, on a descriptor, racing the viewer's looks.
namespace inkpeek::viewer {
namespace {

using testing::TempDir;

constexpr std::size_t kMaxLine = 100;

bool GoOn(std::uint64_t, std::uint64_t) {
  return true;
}

using testing::LinesOf;

// A game that rewrites its log in place every few milliseconds, and one that appends to it,
// racing the looks: whatever is held after a look is one version the game wrote whole, or a
// beginning of what it appends.
TEST(FollowedFileTest, WritersRacingTheLooksNeverLeaveATornText) {
  // Versions of the same length, every byte of each telling which one it is.
  constexpr int kLines = 10000;
  auto version = [](int v) {
    std::string text;
    const std::string tag = "v" + std::to_string(100 + v % 900);
    for (int i = 0; i < kLines; ++i) text += tag + " line " + std::to_string(10000 + i) + "\r\n";
    return text;
  };
  std::set<std::string> written;
  for (int v = 0; v < 900; ++v) written.insert(version(v));

  TempDir dir;
  const std::string path = dir.WriteFile("LOGNOW.TXT", version(0));
  std::atomic<bool> stop{false};
  std::thread rewriter([&] {
    const int fd = open(path.c_str(), O_WRONLY);
    for (int v = 1; !stop; ++v) {
      const std::string text = version(v);
      // Over the old text in place: a read at the same time can take in pieces of two versions.
      EXPECT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    close(fd);
  });
  FollowedFile file(path, kMaxLine);
  ASSERT_TRUE(file.Open(GoOn));
  int torn = 0;
  int replaced = 0;
  for (int look = 0; look < 400; ++look) {
    if (file.Follow(GoOn) == FollowedFile::Change::kReplaced) ++replaced;
    if (written.count(file.Text().data) == 0) ++torn;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stop = true;
  rewriter.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GT(replaced, 0) << "the rewrites were never seen";
  // Once the game holds still, the next look has its last version.
  file.Follow(GoOn);
  EXPECT_TRUE(file.Text().data == dir.ReadFile("LOGNOW.TXT")) << "an older version is held";

  // The appender: lines of different lengths, a line sometimes in two writes.
  std::string all;
  for (int i = 0; i < 20000; ++i)
    all += "line " + std::to_string(i) + std::string(i % 37, '.') + "\r\n";
  const std::string logPath = dir.WriteFile("APPEND.TXT", "");
  std::atomic<bool> done{false};
  std::thread appender([&] {
    const int fd = open(logPath.c_str(), O_WRONLY | O_APPEND);
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t n = std::min<std::size_t>(all.size() - at, 1 + at % 97);
      EXPECT_EQ(write(fd, all.data() + at, n), static_cast<ssize_t>(n));
      at += n;
      if (at % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    close(fd);
    done = true;
  });
  FollowedFile log(logPath, kMaxLine);
  ASSERT_TRUE(log.Open(GoOn));
  int notPrefix = 0;
  for (;;) {
    const bool last = done;
    log.Follow(GoOn);
    if (all.compare(0, log.Text().data.size(), log.Text().data) != 0) ++notPrefix;
    if (last) break;
  }
  appender.join();
  log.Follow(GoOn);
  EXPECT_EQ(notPrefix, 0);
  EXPECT_EQ(log.Text().data.size(), all.size());
  EXPECT_TRUE(log.Text().data == all);
  EXPECT_TRUE(LinesOf(log.Text()) == host::SplitTextLines(all, kMaxLine));
}

}  // namespace
}  // namespace inkpeek::viewer
