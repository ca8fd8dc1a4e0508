/*
 * Runs the DOS-style file layer against a real directory tree: case-blind path lookup, wildcard
 * masks, listings, text splitting, whole-file reads and replacement by rename. Tests on the
 * fixture fill a fresh temporary directory with Write, call the code with paths built by P, and
 * look at the result with Read and Names, which use the standard library directly and so need the
 * exact case on disk. The mask and line-splitting tests are tables that touch no files. Failures
 * that throw are caught as IoError, mostly by small codeOf lambdas that give 0 when nothing was
 * thrown.
 */
#include "host/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace inkpeek::host;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the name has to sit in a writable string, and
    // root_ is taken from it only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "inkpeek-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // Some tests strip permissions from files or directories. The owner's bits are added back from
    // the root down, since a directory without them can be neither walked nor emptied.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(root_, ec)) {
      // The iterator enters a directory on its next increment, after this body has run, so a
      // closed directory is opened up just in time.
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }

  // rel has to be relative: with a leading slash, operator/ would drop root_ and give a path
  // outside the temporary directory.
  std::string P(const std::string& rel) const { return (root_ / rel).string(); }

  void Write(const std::string& rel, const std::string& data) const {
    fs::create_directories((root_ / rel).parent_path());
    // The unnamed stream closes at the semicolon, so the data is flushed before the caller looks
    // at the file. An existing file is truncated, not appended to.
    std::ofstream(root_ / rel, std::ios::binary) << data;
  }

  // A missing file reads as an empty string, the same as an empty file. Where that matters,
  // compare Names as well.
  std::string Read(const std::string& rel) const {
    std::ifstream in(root_ / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // One level only, directories included. Comparing the whole set also catches a stray entry, such
  // as a temporary file left behind by ReplaceFile.
  std::set<std::string> Names(const std::string& rel = "") const {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(root_ / rel)) out.insert(e.path().filename().string());
    return out;
  }

  static std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, hence the step through unsigned
    // char for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  fs::path root_;
};

// Restores the working directory when a test changed it.
struct CwdGuard {
  // Taken when the guard is constructed, so the guard must be declared before the directory is
  // changed.
  fs::path saved = fs::current_path();
  ~CwdGuard() { fs::current_path(saved); }
};

TEST_F(FilesTest, ResolvesEachComponentCaseInsensitively) {
  Write("Game/Sub/player.dat", "x");
  Write("Game/Sub/MAIL0.DAT", "y");

  EXPECT_EQ(ResolvePath(P("GAME/SUB/PLAYER.DAT")), P("Game/Sub/player.dat"));
  EXPECT_EQ(ResolvePath(root_.string() + "\\game\\sub\\mail0.dat"), P("Game/Sub/MAIL0.DAT"));
  EXPECT_EQ(ResolvePath(root_.string() + "/GAME\\sub//Player.Dat"), P("Game/Sub/player.dat"));
  EXPECT_EQ(ResolvePath(P("game")), P("Game"));
  // A trailing slash is accepted after a directory and dropped from the result; after a file, as
  // in the next check, it makes the lookup fail.
  EXPECT_EQ(ResolvePath(P("game/")), P("Game"));
  EXPECT_EQ(ResolvePath(P("Game/Sub/player.dat/")), std::nullopt);  // not a directory
  // A missing component fails the lookup wherever it stands, and a component has to match in full:
  // PLAYER.DA does not find player.dat.
  EXPECT_EQ(ResolvePath(P("GAME/NOPE/PLAYER.DAT")), std::nullopt);
  EXPECT_EQ(ResolvePath(P("GAME/SUB/PLAYER.DA")), std::nullopt);

  // The way INKPEEK.CFG keeps game paths: all upper case, from the root down.
  EXPECT_EQ(ResolvePath(Upper(P("Game/Sub/player.dat"))), P("Game/Sub/player.dat"));
}

// Needs a file system that keeps data and Data apart. The exact spelling wins if it exists;
// otherwise the first match in byte order does, so the result does not depend on the order in
// which the directory is read.
TEST_F(FilesTest, FirstCaseMatchInByteOrderWins) {
  fs::create_directory(root_ / "data");
  fs::create_directory(root_ / "Data");
  Write("data/x.txt", "lower");
  Write("Data/x.txt", "mixed");
  EXPECT_EQ(ResolvePath(P("DATA")), P("Data"));  // 'D' sorts before 'd'
  // The choice is made component by component: DATA settles on Data first, and X.TXT is then
  // looked up only in there.
  EXPECT_EQ(ResolvePath(P("DATA/X.TXT")), P("Data/x.txt"));
  EXPECT_EQ(ResolvePath(P("data/X.TXT")), P("data/x.txt"));  // as written comes first
}

TEST_F(FilesTest, RelativeNamesEmptyNamesAndDrives) {
  Write("Game/INKPEEK.CFG", "cfg");
  // Destroyed at the end of the test body, which is before TearDown, so the process has left the
  // directory by the time it is deleted.
  CwdGuard guard;
  fs::current_path(root_ / "Game");
  // A relative name gives a relative result, with no working directory put in front. In the next
  // check ".." is passed through while the components after it get their case from the disk.
  EXPECT_EQ(ResolvePath("inkpeek.cfg"), "INKPEEK.CFG");
  EXPECT_EQ(ResolvePath("..\\GAME\\inkpeek.cfg"), "../Game/INKPEEK.CFG");
  EXPECT_TRUE(FileExists("Inkpeek.Cfg"));
  EXPECT_EQ(ReadWholeFile("inkpeek.cfg"), "cfg");

  EXPECT_EQ(ResolvePath(""), std::nullopt);
  EXPECT_EQ(ResolvePath("/"), "/");
  EXPECT_EQ(ResolvePath("\\\\"), "/");
  EXPECT_EQ(ResolvePath("C:\\LORD\\PLAYER.DAT"), std::nullopt);
  // Writing needs a last component to name the file. The root has none, so it is refused here
  // although ResolvePath accepts it.
  EXPECT_EQ(ResolveForWrite(""), std::nullopt);
  EXPECT_EQ(ResolveForWrite("//"), std::nullopt);
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("C:*.*"));
  EXPECT_EQ(FileSize(""), -1);
}

TEST_F(FilesTest, ResolveForWriteKeepsExistingCaseOrNameAsWritten) {
  Write("Lord/darkbar.txt", "x");
  EXPECT_EQ(ResolveForWrite(P("LORD/DARKBAR.TXT")), P("Lord/darkbar.txt"));
  // The directory part takes its case from the disk, LORD becoming Lord, while a last component
  // that does not exist yet keeps the case it was typed in. Only that last one may be missing:
  // NOPE below gives nothing.
  EXPECT_EQ(ResolveForWrite(P("LORD/BAR.TXT")), P("Lord/BAR.TXT"));
  EXPECT_EQ(ResolveForWrite(P("NOPE/BAR.TXT")), std::nullopt);
  EXPECT_EQ(ResolveForWrite(P("Lord/darkbar.txt/X")), std::nullopt);  // a file is no directory
}

TEST(WildcardMatchTest, DosMasks) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  // The mask has to cover the whole name, ignoring case. A star may stand for nothing, so
  // MAIL*.DAT takes MAIL.DAT, while a question mark takes exactly one character. A final ".*" also
  // accepts a name without a dot, as MAIL*.* does MAIL7, but in *.TXT the dot is required and
  // plain TXT fails.
  const Case cases[] = {
      {"*.*", "PLAYER.DAT", true},
      {"*.*", "README", true},
      {"*.*", ".hidden", true},
      {"*.*", "a.b.c", true},
      {"*", "anything.at.all", true},
      {"MAIL*.DAT", "MAIL0.DAT", true},
      {"MAIL*.DAT", "mail12.dat", true},
      {"MAIL*.DAT", "MAIL.DAT", true},
      {"MAIL*.DAT", "MAIL0.DAT.BAK", false},
      {"MAIL*.DAT", "XMAIL0.DAT", false},
      {"MAIL*.*", "MAIL7", true},
      {"MAIL?.DAT", "MAIL3.DAT", true},
      {"MAIL?.DAT", "MAIL33.DAT", false},
      {"MAIL?.DAT", "MAIL.DAT", false},
      {"*.TXT", "garden.txt", true},
      {"*.TXT", "garden.txt2", false},
      {"*.TXT", "TXT", false},
      {"?", "", false},
      {"", "", true},
      {"", "a", false},
      {"*a*b*c", "xxaxxbxxbxxc", true},
      {"*a*b*c", "xxaxxbxxbxxd", false},
      {"a*", "A", true},
      {"**.DAT", "X.DAT", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
  }
}

TEST(WildcardMatchTest, NoBacktrackingBlowUp) {
  // A naive recursive matcher takes exponential time here; this one answers at once.
  std::string mask(30, '*');
  mask += "b";
  std::string name(5000, 'a');
  // The failing match is the costly one: with no "b" in the name, each way of sharing 5000 letters
  // among 30 stars would have to be ruled out. Adding the "b" shows that the same mask can match
  // at that length.
  EXPECT_FALSE(WildcardMatch(mask, name));
  EXPECT_TRUE(WildcardMatch(mask, name + "b"));
}

TEST_F(FilesTest, FileExistsWithMasksFilesAndDirectories) {
  Write("lord/mail0.dat", "a");
  Write("lord/Mail12.Dat", "b");
  Write("lord/PLAYER.DAT", "c");
  fs::create_directory(root_ / "empty");
  fs::create_directory(root_ / "lord/Sub");

  EXPECT_TRUE(FileExists(P("LORD/MAIL*.DAT")));
  // Only Mail12.Dat fits here: the question mark needs one character after the 1, and mail0.dat
  // has no 1 at all.
  EXPECT_TRUE(FileExists(root_.string() + "\\LORD\\MAIL1?.DAT"));
  EXPECT_FALSE(FileExists(P("LORD/MAIL??.TXT")));
  EXPECT_TRUE(FileExists(P("LORD/SU?")));  // directories match too
  EXPECT_TRUE(FileExists(P("LORD/SUB")));
  EXPECT_TRUE(FileExists(P("LORD")));
  EXPECT_FALSE(FileExists(P("EMPTY/*.*")));  // "." and ".." are not files
  // A directory part that is missing, or that is a file as in the next check, means "no match" and
  // not an error.
  EXPECT_FALSE(FileExists(P("MISSING/*.*")));
  EXPECT_FALSE(FileExists(P("LORD/PLAYER.DAT/X")));
}

TEST_F(FilesTest, FileSizeAndCanOpen) {
  Write("lord/LOGNOW.TXT", std::string(15001, 'x'));
  Write("lord/empty.txt", "");
  EXPECT_EQ(FileSize(P("LORD/lognow.txt")), 15001);
  EXPECT_EQ(FileSize(P("LORD/EMPTY.TXT")), 0);
  EXPECT_EQ(FileSize(P("LORD/NONE.TXT")), -1);
  // A directory has no size, although FileExists says yes to it. -1 keeps "no readable file" apart
  // from the 0 of an empty one.
  EXPECT_EQ(FileSize(P("LORD")), -1);
  EXPECT_TRUE(CanOpenFile(P("LORD/LOGNOW.TXT")));
  EXPECT_FALSE(CanOpenFile(P("LORD/NONE.TXT")));
  EXPECT_FALSE(CanOpenFile(P("LORD")));

  // Root passes permission checks whatever the mode bits say, so these expectations hold only for
  // other users.
  if (geteuid() != 0) {
    fs::permissions(root_ / "lord/LOGNOW.TXT", fs::perms::none);
    // stat alone would still report 15001 for a file with no permissions. The -1 demands that a
    // file which cannot be read counts as having no size.
    EXPECT_EQ(FileSize(P("LORD/LOGNOW.TXT")), -1);
    EXPECT_FALSE(CanOpenFile(P("LORD/LOGNOW.TXT")));
  }
}

TEST_F(FilesTest, FileSizeSaturatesAt32Bits) {
  int fd = open(P("big.dat").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  int rc = ftruncate(fd, 5'000'000'000LL);  // sparse: no disk space used
  close(fd);
  // Checked only after close, because GTEST_SKIP returns from the test and would leave the
  // descriptor open.
  if (rc != 0) GTEST_SKIP() << "this file system has no room for a 5 GB sparse file";
  // The limit is 2^31 - 1. Merely keeping the low 32 bits of 5000000000 would give 705032704, a
  // believable but wrong size.
  EXPECT_EQ(FileSize(P("BIG.DAT")), 2147483647);
}

TEST_F(FilesTest, ListDirectoryMasksAndDirectories) {
  Write("lord/MAIL0.DAT", "a");
  Write("lord/mail1.dat", "bb");
  Write("lord/PLAYER.DAT", "ccc");
  Write("lord/README", "dddd");
  fs::create_directory(root_ / "lord/Backup");

  // The slash puts isDir into the compared text, so a file reported as a directory fails the
  // comparison. The set leaves the order of the listing unchecked.
  auto names = [](const std::vector<DirEntry>& v) {
    std::set<std::string> out;
    for (const DirEntry& e : v) out.insert(e.name + (e.isDir ? "/" : ""));
    return out;
  };
  std::vector<DirEntry> mail;
  // With false as the third argument no directory is listed, neither Backup nor "..".
  ASSERT_TRUE(ListDirectory(P("LORD"), "MAIL*.DAT", false, mail));
  EXPECT_EQ(names(mail), (std::set<std::string>{"MAIL0.DAT", "mail1.dat"}));
  for (const DirEntry& e : mail) EXPECT_EQ(e.size, e.name == "MAIL0.DAT" ? 1 : 2);

  std::vector<DirEntry> all;
  ASSERT_TRUE(ListDirectory(P("lord"), "*.*", true, all));
  // ".." is listed as a directory and "." is not. The root has no parent to go up to, so its
  // listing further down must hold neither.
  EXPECT_EQ(names(all), (std::set<std::string>{"../", "Backup/", "MAIL0.DAT", "mail1.dat",
                                               "PLAYER.DAT", "README"}));

  // Directories are listed whatever the mask, so that the picker can still be walked.
  std::vector<DirEntry> txt;
  ASSERT_TRUE(ListDirectory(P("lord"), "*.TXT", true, txt));
  EXPECT_EQ(names(txt), (std::set<std::string>{"../", "Backup/"}));

  std::vector<DirEntry> rootList;
  ASSERT_TRUE(ListDirectory("/", "*.*", true, rootList));
  for (const DirEntry& e : rootList) {
    EXPECT_NE(e.name, "..");
    EXPECT_NE(e.name, ".");
  }

  std::vector<DirEntry> none;
  // An unusable directory is reported by the return value, whether it is missing or is really a
  // file; nothing is thrown.
  EXPECT_FALSE(ListDirectory(P("MISSING"), "*.*", true, none));
  EXPECT_FALSE(ListDirectory(P("lord/README"), "*.*", true, none));
}

TEST(SplitTextLinesTest, DosTextRules) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string data;
    std::size_t maxLine;
    Lines lines;
  };
  // Literals are split after \x1A because a hex escape takes in as many hex digits as follow, and
  // "cd" would become part of it. The row with a NUL gives its length, since a plain C string
  // would end there. In "a\r\r\nb" the first CR ends "a", the second ends an empty line and takes
  // the LF with it, and "b" remains.
  const Case cases[] = {
      {"", 10, {}},
      {"one\r\ntwo\r\n", 10, {"one", "two"}},
      {"one\r\ntwo", 10, {"one", "two"}},  // last line without an end
      {"one\rtwo\r", 10, {"one", "two"}},  // CR alone ends a line
      {"a\nb\r\nc", 10, {"a\nb", "c"}},    // lone LF is a character
      {"a\r\n\nb", 10, {"a", "\nb"}},      // only one LF after CR is skipped
      {"a\r\n\r\n", 10, {"a", ""}},        // CR LF CR LF: one empty line
      {"\r\n\r\n", 10, {"", ""}},
      {"a\r\r\nb", 10, {"a", "", "b"}},
      {"ab\x1A"
       "cd\r\nef",
       10,
       {"ab"}},  // Ctrl-Z mid-line ends the text
      {"ab\r\n\x1A"
       "cd\r\n",
       10,
       {"ab"}},  // Ctrl-Z at a line start
      {"\x1A", 10, {}},
      {"abcdefgh\r\nij", 3, {"abc", "ij"}},  // long line cut, rest skipped
      {"abcdefgh", 3, {"abc"}},
      {"abc\r\n", 3, {"abc"}},
      {std::string("a\0b\r\n", 5), 10, {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitTextLines(c.data, c.maxLine), c.lines) << testing::PrintToString(c.data);
  }
}

// Copies the indexed lines into strings, so that they compare directly with the result of
// SplitTextLines.
std::vector<std::string> LinesOf(const TextLines& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) out.emplace_back(text[i]);
  return out;
}

TEST(TextLinesTest, IndexGivesTheLinesOfSplitTextLines) {
  const std::string longLine(300, 'x');
  struct Case {
    std::string data;
    std::size_t maxLine;
  };
  // No expected lines here: SplitTextLines is the reference, so the two must change together. With
  // a limit of 0 the lines are all empty, but their number still has to agree.
  const Case cases[] = {
      {"", 10},
      {"one\r\ntwo\r\n", 10},
      {"one\r\ntwo", 10},
      {"one\rtwo\r", 10},
      {"a\nb\r\nc\n", 10},
      {"a\r\n\nb\r\n\r\n", 10},
      {"\r\n\r\n\r", 10},
      {"ab\x1A"
       "cd\r\nef",
       10},
      {"ab\r\n\x1A"
       "cd\r\n",
       10},
      {"\x1A\r\n", 10},
      {"abcdefgh\r\nij\r\nklmnop", 3},
      {longLine + "\r\n" + longLine + "\n" + longLine, 100},
      {"abc\r\nabcd\r\nab", 0},
      {std::string("a\0b\r\n\0", 6), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.data) + " cut at " + std::to_string(c.maxLine));
    const TextLines text = IndexTextLines(c.data, c.maxLine);
    // The text is kept whole, including cut-off line ends and whatever follows a Ctrl-Z; only the
    // spans leave those out. The second member of a span is its length.
    EXPECT_EQ(text.data, c.data);
    EXPECT_EQ(LinesOf(text), SplitTextLines(c.data, c.maxLine));
    for (std::size_t i = 0; i < text.size(); ++i) EXPECT_LE(text.spans[i].second, c.maxLine);
  }
}

TEST_F(FilesTest, ReadTextLineIndexReadsTheWholeFile) {
  // A log of some 200 KB in mixed line ends, a Ctrl-Z near the end.
  std::string data;
  for (int i = 0; i < 20000; ++i) {
    data += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
  }
  data +=
      "last\x1A"
      "after\r\n";
  Write("lord/LOGNOW.TXT", data);
  const TextLines text = ReadTextLineIndex(P("LORD/lognow.txt"), 100);
  EXPECT_EQ(text.data, data);
  EXPECT_EQ(LinesOf(text), ReadTextLines(P("LORD/lognow.txt"), 100));
  // Must be an ASSERT: with no lines, size() - 1 would wrap around and index far out of range.
  ASSERT_GT(text.size(), 0u);
  EXPECT_EQ(text[text.size() - 1], "last");

  Write("lord/EMPTY.TXT", "");
  EXPECT_EQ(ReadTextLineIndex(P("lord/empty.txt"), 100).size(), 0u);
  // A file longer than its size said when it was opened is read to its end: here one that
  // says 0 bytes.
  if (StampOf("/proc/self/status").size == 0) {
    const TextLines status = ReadTextLineIndex("/proc/self/status", 100);
    EXPECT_NE(status.data.find("\nPid:"), std::string::npos) << status.data;
    // The text has LF ends only, which makes all of it a single line, cut at 100 characters.
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0], status.data.substr(0, 100));
  }
  auto codeOf = [](const std::string& name) {
    try {
      ReadTextLineIndex(name, 100);
    } catch (const IoError& e) {
      return e.code;
    }
    return 0;
  };
  EXPECT_EQ(codeOf(P("LORD/NONE.TXT")), 2);
  EXPECT_EQ(codeOf(P("LORD")), 5);
}

TEST_F(FilesTest, ReadErrorsCarryDosNumbers) {
  Write("lord/BAR.TXT", "one\r\ntwo\r\n");
  EXPECT_EQ(ReadTextLines(P("LORD/bar.txt"), 110), (std::vector<std::string>{"one", "two"}));

  auto codeOf = [](const std::string& name) {
    try {
      ReadWholeFile(name);
    } catch (const IoError& e) {
      return e.code;
    }
    return 0;
  };
  // 2 means the file is missing from a directory that exists, 3 that the directory itself is
  // missing, and 5 that access is denied, which also covers opening a directory as a file.
  EXPECT_EQ(codeOf(P("LORD/NONE.TXT")), 2);
  EXPECT_EQ(codeOf(P("NODIR/BAR.TXT")), 3);
  EXPECT_EQ(codeOf(P("LORD")), 5);
  if (geteuid() != 0) {
    fs::permissions(root_ / "lord/BAR.TXT", fs::perms::none);
    EXPECT_EQ(codeOf(P("LORD/BAR.TXT")), 5);
  }
}

TEST_F(FilesTest, PipesAndDevicesAreNeitherListedNorRead) {
  Write("lord/BAR.TXT", "one\r\n");
  ASSERT_EQ(mkfifo(P("lord/PIPE.TXT").c_str(), 0600), 0);
  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListDirectory(P("lord"), "*.*", true, entries));
  for (const DirEntry& e : entries) EXPECT_NE(e.name, "PIPE.TXT");
  // A pipe would block the open, a device like /dev/zero never end: both are refused at once.
  for (const std::string& name : {P("lord/PIPE.TXT"), std::string("/dev/zero")}) {
    EXPECT_FALSE(CanOpenFile(name)) << name;
    try {
      ReadWholeFile(name);
      // Without this a read that returned normally would pass unnoticed. It records the failure
      // and lets the loop go on to the next name.
      ADD_FAILURE() << name << " was read";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code, 5) << name;
    }
  }
}

TEST_F(FilesTest, StampChangesWithTheFile) {
  Write("BAR.TXT", "one");
  FileStamp a = StampOf(P("bar.txt"));
  EXPECT_TRUE(a.exists);
  EXPECT_EQ(a.size, 3);
  EXPECT_EQ(StampOf(P("bar.txt")), a);
  EXPECT_FALSE(StampOf(P("none.txt")).exists);
  Write("BAR.TXT", "one more");
  // The size goes from 3 to 8 bytes, so the stamps differ even if both writes fall within one tick
  // of the file's clock.
  EXPECT_NE(StampOf(P("BAR.TXT")), a);
}

TEST_F(FilesTest, ReplaceKeepsModeAndCaseAndLeavesNoTemporary) {
  Write("lord/darkbar.txt", "old\r\n");
  fs::permissions(root_ / "lord/darkbar.txt", fs::perms(0640));
  struct stat before {};
  ASSERT_EQ(stat(P("lord/darkbar.txt").c_str(), &before), 0);

  EXPECT_TRUE(ReplaceFile(P("LORD/DARKBAR.TXT"), "new\r\n"));
  EXPECT_EQ(Read("lord/darkbar.txt"), "new\r\n");
  EXPECT_EQ(Names("lord"), std::set<std::string>{"darkbar.txt"});
  struct stat after {};
  ASSERT_EQ(stat(P("lord/darkbar.txt").c_str(), &after), 0);
  // st_mode also holds the file type; the mask leaves the permission and set-id bits.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old one

  // A file that is not there yet is created under the name as written.
  EXPECT_TRUE(ReplaceFile(P("LORD\\GARDEN.TXT"), ""));
  EXPECT_EQ(Names("lord"), (std::set<std::string>{"darkbar.txt", "GARDEN.TXT"}));
  EXPECT_EQ(FileSize(P("lord/garden.txt")), 0);
}

TEST_F(FilesTest, ReplaceThroughALinkKeepsTheLink) {
  Write("real/BAR.TXT", "old");
  fs::create_directory(root_ / "lord");
  fs::create_symlink(root_ / "real/BAR.TXT", root_ / "lord/BAR.TXT");
  // Renaming onto the link's own name would put a plain file in place of the link, so the new
  // content has to land at its target in real.
  EXPECT_TRUE(ReplaceFile(P("lord/bar.txt"), "new"));
  EXPECT_TRUE(fs::is_symlink(root_ / "lord/BAR.TXT"));
  EXPECT_EQ(Read("real/BAR.TXT"), "new");
  EXPECT_EQ(Names("real"), std::set<std::string>{"BAR.TXT"});
}

TEST_F(FilesTest, ReplaceFailuresLeaveTheOldFileWhole) {
  Write("lord/BAR.TXT", "old");
  auto codeOf = [](const std::string& name) {
    try {
      ReplaceFile(name, "new");
    } catch (const IoError& e) {
      return e.code;
    }
    return 0;
  };
  EXPECT_EQ(codeOf(P("NODIR/BAR.TXT")), 3);
  EXPECT_EQ(codeOf(P("LORD")), 5);  // a directory is not replaced
  EXPECT_FALSE(fs::exists(root_ / "NODIR"));

  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  fs::permissions(root_ / "lord/BAR.TXT", fs::perms(0444));
  // A rename asks for write permission on the directory, not on the file, so a read-only file
  // would be replaced unless its own mode is looked at.
  EXPECT_EQ(codeOf(P("LORD/BAR.TXT")), 5);  // a read-only file is not rewritten
  fs::permissions(root_ / "lord/BAR.TXT", fs::perms(0644));
  fs::permissions(root_ / "lord", fs::perms(0555));
  // The file is writable again but its directory is not, so no new file can be made beside it or
  // renamed over it.
  EXPECT_EQ(codeOf(P("LORD/BAR.TXT")), 5);
  fs::permissions(root_ / "lord", fs::perms(0755));
  EXPECT_EQ(Read("lord/BAR.TXT"), "old");
  EXPECT_EQ(Names("lord"), std::set<std::string>{"BAR.TXT"});
}

TEST_F(FilesTest, ReplaceChecksTheStampBeforeTheRename) {
  Write("lord/BAR.TXT", "old\r\n");
  FileStamp stamp = StampOf(P("LORD/BAR.TXT"));
  Write("lord/BAR.TXT", "old\r\nwritten by the game\r\n");

  // False means the file no longer matches the stamp. That is an ordinary outcome, kept apart from
  // the failures that throw IoError.
  EXPECT_FALSE(ReplaceFile(P("LORD/BAR.TXT"), "ours\r\n", &stamp));
  EXPECT_EQ(Read("lord/BAR.TXT"), "old\r\nwritten by the game\r\n");
  EXPECT_EQ(Names("lord"), std::set<std::string>{"BAR.TXT"});

  stamp = StampOf(P("LORD/BAR.TXT"));
  EXPECT_TRUE(ReplaceFile(P("LORD/BAR.TXT"), "ours\r\n", &stamp));
  EXPECT_EQ(Read("lord/BAR.TXT"), "ours\r\n");

  // A file expected missing that has appeared meanwhile is not overwritten either.
  FileStamp missing = StampOf(P("LORD/NEW.TXT"));
  // A stamp whose exists is false is an expectation too, namely that there is no file, and this
  // write breaks it.
  Write("lord/NEW.TXT", "theirs");
  EXPECT_FALSE(ReplaceFile(P("LORD/NEW.TXT"), "ours", &missing));
  EXPECT_EQ(Read("lord/NEW.TXT"), "theirs");
  EXPECT_EQ(Names("lord"), (std::set<std::string>{"BAR.TXT", "NEW.TXT"}));
}

}  // namespace
