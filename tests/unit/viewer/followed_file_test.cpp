#include "viewer/followed_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/text_lines.h"
#include "support/game_fixture.h"
#include "support/text_lines_support.h"
#include "support/unusual_files.h"

namespace inkpeek::viewer {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::size_t kMaxLine = 100;

bool GoOn(std::uint64_t, std::uint64_t) {
  return true;
}

using testing::LinesOf;

// The file's time a second later than it was, so that a rewrite of the same size shows even
// where the clock of the file system is coarse.
void Touch(const std::string& path) {
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
}

void Append(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// Every way the game or the sysop changes a file under the viewer, and what a look then finds.
TEST(FollowedFileTest, ALookFindsWhatHappenedToTheFile) {
  struct Case {
    const char* name;
    std::string before;
    std::function<void(const TempDir&, const std::string& path)> change;
    FollowedFile::Change found;
    std::string after;  // the bytes held afterwards
  };
  const Case cases[] = {
      {"nothing", "a\r\nb\r\n", [](const TempDir&, const std::string&) {},
       FollowedFile::Change::kNone, "a\r\nb\r\n"},
      {"lines appended", "a\r\nb\r\n",
       [](const TempDir&, const std::string& path) { Append(path, "c\r\nd\r\n"); },
       FollowedFile::Change::kGrown, "a\r\nb\r\nc\r\nd\r\n"},
      {"the last line finished", "a\r\nb",
       [](const TempDir&, const std::string& path) { Append(path, "cd\r\ne"); },
       FollowedFile::Change::kGrown, "a\r\nbcd\r\ne"},
      {"the LF of a CR LF split over two writes", "a\r",
       [](const TempDir&, const std::string& path) { Append(path, "\nb"); },
       FollowedFile::Change::kGrown, "a\r\nb"},
      {"only the time changed", "a\r\nb\r\n",
       [](const TempDir&, const std::string& path) { Touch(path); }, FollowedFile::Change::kNone,
       "a\r\nb\r\n"},
      {"rewritten in place, same size", "a\r\nb\r\n",
       [](const TempDir& dir, const std::string& path) {
         dir.WriteFile("LOGNOW.TXT", "x\r\ny\r\n");
         Touch(path);
       },
       FollowedFile::Change::kReplaced, "x\r\ny\r\n"},
      // A coarse file clock: the rewrite has the very time of the version read just before.
      {"rewritten in place within one tick of the file clock", "a\r\nb\r\n",
       [](const TempDir& dir, const std::string& path) {
         const auto time = fs::last_write_time(path);
         dir.WriteFile("LOGNOW.TXT", "x\r\ny\r\n");
         fs::last_write_time(path, time);
       },
       FollowedFile::Change::kReplaced, "x\r\ny\r\n"},
      {"rewritten in place, longer, another beginning", "a\r\nb\r\n",
       [](const TempDir& dir, const std::string&) {
         dir.WriteFile("LOGNOW.TXT", "x\r\nb\r\nc\r\n");
       },
       FollowedFile::Change::kReplaced, "x\r\nb\r\nc\r\n"},
      {"cut short", "a\r\nb\r\nc\r\n",
       [](const TempDir& dir, const std::string&) { dir.WriteFile("LOGNOW.TXT", "a\r\n"); },
       FollowedFile::Change::kReplaced, "a\r\n"},
      {"emptied", "a\r\nb\r\n",
       [](const TempDir& dir, const std::string&) { dir.WriteFile("LOGNOW.TXT", ""); },
       FollowedFile::Change::kReplaced, ""},
      {"replaced by a rename", "a\r\nb\r\n",
       [](const TempDir& dir, const std::string& path) {
         fs::rename(dir.WriteFile("NEW.TXT", "a\r\nb\r\nnew\r\n"), path);
       },
       FollowedFile::Change::kReplaced, "a\r\nb\r\nnew\r\n"},
      {"removed", "a\r\nb\r\n", [](const TempDir&, const std::string& path) { fs::remove(path); },
       FollowedFile::Change::kRemoved, "a\r\nb\r\n"},
  };
  const std::string keptName = testing::WhyHeldFilesKeepTheirName();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    if (!keptName.empty() && (name == "replaced by a rename" || name == "removed")) continue;
    TempDir dir;
    const std::string path = dir.WriteFile("LOGNOW.TXT", c.before);
    FollowedFile file(dir.PathOf("lognow.txt"), kMaxLine);
    ASSERT_TRUE(file.Open(GoOn));
    EXPECT_EQ(file.Text().data, c.before);
    c.change(dir, path);
    EXPECT_EQ(file.Follow(GoOn), c.found);
    EXPECT_EQ(file.Text().data, c.after);
    EXPECT_EQ(LinesOf(file.Text()), host::SplitTextLines(c.after, kMaxLine));
    // Once read, the same look finds nothing new.
    if (c.found != FollowedFile::Change::kRemoved) {
      EXPECT_EQ(file.Follow(GoOn), FollowedFile::Change::kNone);
    }
  }
  if (!keptName.empty()) GTEST_SKIP() << "replaced by a rename, removed: " << keptName;
}

// Every line of the file as the viewer gets them.
std::vector<std::string> LinesOf(const FollowedFile& file) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < file.LineCount(); ++i) out.emplace_back(file.Line(i));
  return out;
}

// A log of `bytes` bytes or a little more, its lines numbered and tagged with `tag`, so that a
// line of one version is never a line of another.
std::string BigLog(const std::string& tag, std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i)
    text +=
        "`2" + tag + " line `0" + std::to_string(100000 + i) + std::string(i % 23, '.') + "\r\n";
  return text;
}

// Open and the look-through of the rest of a big file.
bool OpenWhole(FollowedFile& file, const FollowedFile::Between& between) {
  return file.Open(between) && file.FinishIndex(between);
}

// A big file is read in pieces; between them the caller is asked whether to go on, and a
// stop leaves the file as it was held.
TEST(FollowedFileTest, BigReadsAskBetweenPiecesAndCanBeStopped) {
  TempDir dir;
  const std::string piece(FollowedFile::kPiece, 'x');
  const std::string path = dir.WriteFile("BIG.TXT", piece + piece + "\r\nend");
  std::vector<std::uint64_t> asked;
  const std::uint64_t size = 2 * FollowedFile::kPiece + 5;
  const auto note = [&](std::uint64_t done, std::uint64_t total) {
    asked.push_back(done);
    EXPECT_EQ(total, size);
    return true;
  };
  FollowedFile file(path, kMaxLine);
  ASSERT_TRUE(OpenWhole(file, note));
  // Asked after each piece but the last, which found the end.
  ASSERT_FALSE(asked.empty());
  for (std::size_t i = 1; i < asked.size(); ++i) EXPECT_GT(asked[i], asked[i - 1]);
  EXPECT_EQ(asked.back() % (std::uint64_t{1} << 16), 0u);
  EXPECT_LT(asked.back(), size);
  EXPECT_EQ(LinesOf(file), (std::vector<std::string>{std::string(kMaxLine, 'x'), "end"}));

  FollowedFile stopped(path, kMaxLine);
  EXPECT_FALSE(stopped.Open([](std::uint64_t, std::uint64_t) { return false; }));

  // A look that has much to read can be stopped too; what was held stays.
  Append(path, "\r\n" + piece + piece);
  EXPECT_EQ(file.Follow([](std::uint64_t, std::uint64_t) { return false; }),
            FollowedFile::Change::kStopped);
  dir.WriteFile("BIG.TXT", piece + piece + piece);
  FollowedFile again(path, kMaxLine);
  ASSERT_TRUE(OpenWhole(again, GoOn));
  dir.WriteFile("BIG.TXT", "short\r\n" + piece + piece);
  EXPECT_EQ(again.Follow([](std::uint64_t, std::uint64_t) { return false; }),
            FollowedFile::Change::kStopped);
  EXPECT_EQ(again.LineCount(), 1u);
}

// Of a big file only an index of some of its lines is held; every line is read from the file
// when asked for, a group at a time, and what a look finds is as for a file held whole.
TEST(FollowedFileTest, ABigFileIsHeldAsASparseIndexAndReadAsShown) {
  const std::string text = BigLog("A", 3 * FollowedFile::kPiece);
  const std::vector<std::string> lines = host::SplitTextLines(text, kMaxLine);
  struct Case {
    const char* name;
    std::function<void(const TempDir&, const std::string&)> change;
    FollowedFile::Change found;
    std::string after;
  };
  const Case cases[] = {
      {"nothing", [](const TempDir&, const std::string&) {}, FollowedFile::Change::kNone, text},
      {"appended", [](const TempDir&, const std::string& path) { Append(path, "more\r\n"); },
       FollowedFile::Change::kGrown, text + "more\r\n"},
      {"cut short",
       [](const TempDir& dir, const std::string&) { dir.WriteFile("LOGNOW.TXT", "short\r\n"); },
       FollowedFile::Change::kReplaced, "short\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.WriteFile("LOGNOW.TXT", text);
    FollowedFile file(path, kMaxLine);
    ASSERT_TRUE(OpenWhole(file, GoOn));
    EXPECT_FALSE(file.HeldWhole());
    ASSERT_EQ(file.LineCount(), lines.size());
    // Far less than the file: a few bytes a hundred lines and the groups read last.
    EXPECT_LT(file.MemoryBytes(), text.size() / 16) << file.MemoryBytes();
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(file.Line(i), lines[i]) << i;
    for (std::size_t i = lines.size(); i-- > 0;) ASSERT_EQ(file.Line(i), lines[i]) << i;
    c.change(dir, path);
    EXPECT_EQ(file.Follow(GoOn), c.found);
    EXPECT_EQ(LinesOf(file), host::SplitTextLines(c.after, kMaxLine));
    EXPECT_EQ(file.Follow(GoOn), FollowedFile::Change::kNone);
  }
}

// A file bigger than Open looks through is shown from its first lines at once; the rest is
// looked through a piece at a time, or all at once, and until then no look compares it.
TEST(FollowedFileTest, AVeryBigFileIsLookedThroughAfterItOpens) {
  const std::string text = BigLog(
      "A", FollowedFile::kHeldWholeUpTo + FollowedFile::kOpenLook + 3 * FollowedFile::kIndexPiece);
  const std::vector<std::string> lines = host::SplitTextLines(text, kMaxLine);
  for (const bool pieceByPiece : {true, false}) {
    SCOPED_TRACE(pieceByPiece ? "piece by piece" : "all at once");
    TempDir dir;
    const std::string path = dir.WriteFile("LOGNOW.TXT", text);
    FollowedFile file(path, kMaxLine);
    ASSERT_TRUE(file.Open(GoOn));
    ASSERT_TRUE(file.Indexing());
    const std::size_t first = file.LineCount();
    EXPECT_GT(first, 1000u);
    EXPECT_LT(first, lines.size());
    for (std::size_t i = 0; i + 1 < first; ++i) ASSERT_EQ(file.Line(i), lines[i]) << i;
    Append(path, "more\r\n");
    EXPECT_EQ(file.Follow(GoOn), FollowedFile::Change::kNone) << "not while looking through";
    if (pieceByPiece) {
      std::size_t pieces = 0;
      for (; file.Indexing(); ++pieces) {
        const std::size_t before = file.LineCount();
        file.IndexPiece();
        EXPECT_GT(file.LineCount(), before);
      }
      EXPECT_GE(pieces, 3u);
    } else {
      EXPECT_FALSE(file.FinishIndex([](std::uint64_t, std::uint64_t) { return false; }));
      EXPECT_TRUE(file.Indexing()) << "a stopped look-through goes on later";
      EXPECT_TRUE(file.FinishIndex(GoOn));
    }
    EXPECT_FALSE(file.Indexing());
    const std::vector<std::string> now = host::SplitTextLines(text + "more\r\n", kMaxLine);
    EXPECT_EQ(LinesOf(file), now);
    // The line appended while it was looked through was taken in by it: the look finds that
    // the file is as read.
    EXPECT_EQ(file.Follow(GoOn), FollowedFile::Change::kNone);
    EXPECT_EQ(LinesOf(file), now);
  }
}

// The game changes a big file between two reads of its groups: a group read afterwards gives
// lines each of one version (never the start of one and the end of another), and the next look
// reads the file as it is now.
TEST(FollowedFileTest, ABigFileChangedBetweenGroupReadsNeverShowsAMixedLine) {
  const std::string a = BigLog("A", 2 * FollowedFile::kPiece);
  const std::string b = BigLog("B", 2 * FollowedFile::kPiece);
  const std::string shortB = BigLog("B", FollowedFile::kPiece + FollowedFile::kPiece / 2);
  const std::vector<std::string> aLines = host::SplitTextLines(a, kMaxLine);
  struct Case {
    const char* name;
    std::function<void(const TempDir&, const std::string&)> change;
    FollowedFile::Change found;
    std::string after;
  };
  const auto inPlace = [](const std::string& text) {
    return [text](const TempDir&, const std::string& path) {
      {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.is_open());
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        ASSERT_TRUE(file.good());
      }
      fs::resize_file(path, text.size());
      Touch(path);
    };
  };
  const Case cases[] = {
      {"grown", [](const TempDir&, const std::string& path) { Append(path, "C more\r\n"); },
       FollowedFile::Change::kGrown, a + "C more\r\n"},
      {"shrunk, the same lines cut off", inPlace(a.substr(0, a.size() / 2)),
       FollowedFile::Change::kReplaced, a.substr(0, a.size() / 2)},
      {"rewritten in place, shorter", inPlace(shortB), FollowedFile::Change::kReplaced, shortB},
      {"rewritten in place, the same size", inPlace(b), FollowedFile::Change::kReplaced, b},
      {"replaced by a rename",
       [&b](const TempDir& dir, const std::string& path) {
         fs::rename(dir.WriteFile("NEW.TXT", b), path);
       },
       FollowedFile::Change::kReplaced, b},
  };
  const std::string keptName = testing::WhyHeldFilesKeepTheirName();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!keptName.empty() && c.name == std::string("replaced by a rename")) continue;
    TempDir dir;
    const std::string path = dir.WriteFile("LOGNOW.TXT", a);
    FollowedFile file(path, kMaxLine);
    ASSERT_TRUE(OpenWhole(file, GoOn));
    ASSERT_FALSE(file.HeldWhole());
    ASSERT_EQ(file.Line(0), aLines[0]);
    c.change(dir, path);
    const std::vector<std::string> now = host::SplitTextLines(c.after, kMaxLine);
    const std::set<std::string> either = [&] {
      std::set<std::string> all(aLines.begin(), aLines.end());
      all.insert(now.begin(), now.end());
      all.insert("");  // a line the changed file no longer has
      return all;
    }();
    for (std::size_t i = 0; i < aLines.size(); i += 97)
      ASSERT_EQ(either.count(std::string(file.Line(i))), 1u) << i << ": " << file.Line(i);
    EXPECT_EQ(file.Follow(GoOn), c.found);
    EXPECT_EQ(LinesOf(file), now);
  }
  if (!keptName.empty()) GTEST_SKIP() << "replaced by a rename: " << keptName;
}

}  // namespace
}  // namespace inkpeek::viewer
