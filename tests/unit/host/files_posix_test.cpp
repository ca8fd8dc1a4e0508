/*
 * Exercises the inkpeek::host file functions against real files, pipes, links and processes in a
 * temporary directory made anew for each test. The fixture sets the scene under real,
 * case-sensitive names, the test then calls the host function with a DOS-style spelling of the
 * same path, and the fixture's own plain stream helpers check what is on disk. That keeps the
 * expected state independent of the code being tested. Failures are checked by the number an
 * IoError carries. Tests about locks and watches fork a child to play the other process, and
 * checks that rest on file permissions are left out for root.
 */
#include "host/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/text_lines_support.h"

namespace fs = std::filesystem;
using namespace inkpeek::host;

namespace {

// Owns one directory tree per test. Its helpers take paths relative to root_ and use them exactly
// as spelled, with no case matching, so a test can tell a name that was really resolved from one
// that was only passed through.
class FilesTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in the buffer it is given, so the template has to be a writable
  // string, and root_ is taken from it only afterwards.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "inkpeek-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  // Tests may fail or skip with permissions still removed. The owner's rights are put back from
  // the root down, since a directory that can't be entered can't be emptied either. The error_code
  // overloads keep a failure here from throwing.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(root_, ec)) {
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }

  // Only joins and never resolves, so the same helper gives both the wrongly cased input and the
  // true path expected back.
  std::string P(const std::string& rel) const { return (root_ / rel).string(); }

  // Makes missing parent directories and truncates an existing file in place, so the inode stays
  // the same. The stream is a temporary, closed at the end of the statement, so the bytes are in
  // the file when this returns.
  void Write(const std::string& rel, const std::string& data) const {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << data;
  }

  // A file that is missing or can't be opened reads as an empty string, so an expected "" does not
  // by itself show that the file is there.
  std::string Read(const std::string& rel) const {
    std::ifstream in(root_ / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Dot files are included, so a temporary file left behind by a replace shows up in the
  // comparison.
  std::set<std::string> Names(const std::string& rel = "") const {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(root_ / rel)) out.insert(e.path().filename().string());
    return out;
  }

  static std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  fs::path root_;
};

// Restores the working directory when a test changed it.
struct CwdGuard {
  // The directory is saved when the guard is constructed, so the guard must be declared before the
  // test changes it. It is destroyed at the end of the test body, before TearDown removes the
  // directory the test was standing in.
  fs::path saved = fs::current_path();
  ~CwdGuard() { fs::current_path(saved); }
};

using inkpeek::testing::LinesOf;

TEST_F(FilesTest, ResolvesEachComponentCaseInsensitively) {
  Write("Game/Sub/player.dat", "x");
  Write("Game/Sub/MAIL0.DAT", "y");

  EXPECT_EQ(ResolvePath(P("GAME/SUB/PLAYER.DAT")), P("Game/Sub/player.dat"));
  // Backslashes separate components just as slashes do, and the result comes back with slashes and
  // the case found on disk.
  EXPECT_EQ(ResolvePath(root_.string() + "\\game\\sub\\mail0.dat"), P("Game/Sub/MAIL0.DAT"));
  EXPECT_EQ(ResolvePath(root_.string() + "/GAME\\sub//Player.Dat"), P("Game/Sub/player.dat"));
  EXPECT_EQ(ResolvePath(P("game")), P("Game"));
  // A trailing slash is dropped from the result but still demands a directory, which is why
  // player.dat with one finds nothing.
  EXPECT_EQ(ResolvePath(P("game/")), P("Game"));
  EXPECT_EQ(ResolvePath(P("Game/Sub/player.dat/")), std::nullopt);  // not a directory
  EXPECT_EQ(ResolvePath(P("GAME/NOPE/PLAYER.DAT")), std::nullopt);
  // The last component has to match in full: PLAYER.DA is only a beginning of player.dat and does
  // not count.
  EXPECT_EQ(ResolvePath(P("GAME/SUB/PLAYER.DA")), std::nullopt);

  // The way INKPEEK.CFG keeps game paths: all upper case, from the root down.
  EXPECT_EQ(ResolvePath(Upper(P("Game/Sub/player.dat"))), P("Game/Sub/player.dat"));
}

TEST_F(FilesTest, FirstCaseMatchInByteOrderWins) {
  // Two names that differ only in case need a case-sensitive file system.
  fs::create_directory(root_ / "data");
  fs::create_directory(root_ / "Data");
  Write("data/x.txt", "lower");
  Write("Data/x.txt", "mixed");
  EXPECT_EQ(ResolvePath(P("DATA")), P("Data"));  // 'D' sorts before 'd'
  // The choice is made component by component: DATA settles on Data first, and X.TXT is then
  // looked up inside that directory only.
  EXPECT_EQ(ResolvePath(P("DATA/X.TXT")), P("Data/x.txt"));
  EXPECT_EQ(ResolvePath(P("data/X.TXT")), P("data/x.txt"));  // as written comes first
}

TEST_F(FilesTest, RelativeNamesEmptyNamesAndDrives) {
  Write("Game/INKPEEK.CFG", "cfg");
  CwdGuard guard;
  fs::current_path(root_ / "Game");
  EXPECT_EQ(ResolvePath("inkpeek.cfg"), "INKPEEK.CFG");
  // The ".." is kept as it stands, and GAME is matched among the names in the parent directory.
  // The result stays relative instead of being turned into an absolute path.
  EXPECT_EQ(ResolvePath("..\\GAME\\inkpeek.cfg"), "../Game/INKPEEK.CFG");
  EXPECT_TRUE(FileExists("Inkpeek.Cfg"));
  EXPECT_EQ(ReadWholeFile("inkpeek.cfg"), "cfg");

  EXPECT_EQ(ResolvePath(""), std::nullopt);
  EXPECT_EQ(ResolvePath("/"), "/");
  EXPECT_EQ(ResolvePath("\\\\"), "/");
  // Drive letters are not mapped to anything, so a full DOS path finds no file.
  EXPECT_EQ(ResolvePath("C:\\LORD\\PLAYER.DAT"), std::nullopt);
  EXPECT_EQ(ResolveForWrite(""), std::nullopt);
  // A write needs a last component to name the file. The root alone has none, so it is refused
  // here although ResolvePath accepts it.
  EXPECT_EQ(ResolveForWrite("//"), std::nullopt);
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("C:*.*"));
  // -1 stands for no file, which keeps it apart from the 0 of an empty one.
  EXPECT_EQ(FileSize(""), -1);
}

// The system would read a name only up to a NUL byte and find the file named by what comes
// before it: such a name names nothing.
TEST_F(FilesTest, ANameWithANulByteNamesNothing) {
  Write("lord/BAR.TXT", "bar");
  // The lengths are given explicitly because a string built from the bare literal would end at its
  // first NUL. Both lord and lord/BAR.TXT exist, so a name cut short at the NUL would find
  // something and fail the checks.
  for (const std::string& name :
       {P("lord") + std::string("\0/x", 3), P("lord/BAR.TXT") + std::string("\0junk", 5),
        P("lord") + std::string("/\0*.*", 5)}) {
    // PrintToString writes the NUL as an escape, so the failing name can be read in the output.
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(ResolvePath(name), std::nullopt);
    EXPECT_EQ(ResolveForWrite(name), std::nullopt);
    EXPECT_FALSE(FileExists(name));
    EXPECT_EQ(KindOf(name), FileKind::kMissing);
    EXPECT_EQ(TryReadWholeFile(name), std::nullopt);
  }
}

TEST_F(FilesTest, ResolveForWriteKeepsExistingCaseOrNameAsWritten) {
  Write("Lord/darkbar.txt", "x");
  EXPECT_EQ(ResolveForWrite(P("LORD/DARKBAR.TXT")), P("Lord/darkbar.txt"));
  // Only the directory part takes its case from disk. BAR.TXT is not there yet, so its spelling is
  // kept for the file about to be made.
  EXPECT_EQ(ResolveForWrite(P("LORD/BAR.TXT")), P("Lord/BAR.TXT"));
  // Missing directories are not made up for the caller: without an existing parent there is no
  // path to write to.
  EXPECT_EQ(ResolveForWrite(P("NOPE/BAR.TXT")), std::nullopt);
  EXPECT_EQ(ResolveForWrite(P("Lord/darkbar.txt/X")), std::nullopt);  // a file is no directory
}

TEST_F(FilesTest, FileExistsWithMasksFilesAndDirectories) {
  Write("lord/mail0.dat", "a");
  Write("lord/Mail12.Dat", "b");
  Write("lord/PLAYER.DAT", "c");
  fs::create_directory(root_ / "empty");
  fs::create_directory(root_ / "lord/Sub");

  EXPECT_TRUE(FileExists(P("LORD/MAIL*.DAT")));
  // The directory part is matched without regard to case too, and the mask then finds Mail12.Dat,
  // with "?" standing for the 2.
  EXPECT_TRUE(FileExists(root_.string() + "\\LORD\\MAIL1?.DAT"));
  EXPECT_FALSE(FileExists(P("LORD/MAIL??.TXT")));
  EXPECT_TRUE(FileExists(P("LORD/SU?")));  // directories match too
  EXPECT_TRUE(FileExists(P("LORD/SUB")));
  EXPECT_TRUE(FileExists(P("LORD")));
  EXPECT_FALSE(FileExists(P("EMPTY/*.*")));  // "." and ".." are not files
  EXPECT_FALSE(FileExists(P("MISSING/*.*")));
  // A file used as a directory gives plain false, not an error.
  EXPECT_FALSE(FileExists(P("LORD/PLAYER.DAT/X")));
}

TEST_F(FilesTest, FileSizeAndCanOpen) {
  Write("lord/LOGNOW.TXT", std::string(15001, 'x'));
  Write("lord/empty.txt", "");
  EXPECT_EQ(FileSize(P("LORD/lognow.txt")), 15001);
  EXPECT_EQ(FileSize(P("LORD/EMPTY.TXT")), 0);
  EXPECT_EQ(FileSize(P("LORD/NONE.TXT")), -1);
  // A directory has no size here: it gives the same -1 as a name that is missing.
  EXPECT_EQ(FileSize(P("LORD")), -1);
  EXPECT_TRUE(CanOpenFile(P("LORD/LOGNOW.TXT")));
  EXPECT_FALSE(CanOpenFile(P("LORD/NONE.TXT")));
  EXPECT_FALSE(CanOpenFile(P("LORD")));

  // Root can open a file whatever its mode, so these checks hold only for other users. The -1
  // shows that a file whose size could be looked up still counts as absent when it can't be
  // opened.
  if (geteuid() != 0) {
    fs::permissions(root_ / "lord/LOGNOW.TXT", fs::perms::none);
    EXPECT_EQ(FileSize(P("LORD/LOGNOW.TXT")), -1);
    EXPECT_FALSE(CanOpenFile(P("LORD/LOGNOW.TXT")));
  }
}

TEST_F(FilesTest, FileSizeSaturatesAt32Bits) {
  int fd = open(P("big.dat").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  int rc = ftruncate(fd, 5'000'000'000LL);  // sparse: no disk space used
  close(fd);
  if (rc != 0) GTEST_SKIP() << "this file system has no room for a 5 GB sparse file";
  // 5,000,000,000 does not fit a signed 32-bit number and is held at the maximum. Keeping just its
  // low 32 bits would give 705,032,704, a believable but wrong size.
  EXPECT_EQ(FileSize(P("BIG.DAT")), 2147483647);
}

TEST_F(FilesTest, ListDirectoryMasksAndDirectories) {
  Write("lord/MAIL0.DAT", "a");
  Write("lord/mail1.dat", "bb");
  Write("lord/PLAYER.DAT", "ccc");
  Write("lord/README", "dddd");
  fs::create_directory(root_ / "lord/Backup");

  // Marks directories with a slash, so one compare covers both name and kind. The set drops the
  // order of the entries, which is therefore not checked here.
  auto names = [](const std::vector<DirEntry>& v) {
    std::set<std::string> out;
    for (const DirEntry& e : v) out.insert(e.name + (e.isDir ? "/" : ""));
    return out;
  };
  std::vector<DirEntry> mail;
  ASSERT_TRUE(ListDirectory(P("LORD"), "MAIL*.DAT", false, mail));
  EXPECT_EQ(names(mail), (std::set<std::string>{"MAIL0.DAT", "mail1.dat"}));
  // The two files were written with 1 and 2 bytes, so a size given to the wrong entry shows.
  for (const DirEntry& e : mail) EXPECT_EQ(e.size, e.name == "MAIL0.DAT" ? 1 : 2);

  std::vector<DirEntry> all;
  // As in DOS, "*.*" matches names without a dot as well, such as README. The ".." entry appears
  // because this directory has a parent, and because directories were asked for.
  ASSERT_TRUE(ListDirectory(P("lord"), "*.*", true, all));
  EXPECT_EQ(names(all), (std::set<std::string>{"../", "Backup/", "MAIL0.DAT", "mail1.dat",
                                               "PLAYER.DAT", "README"}));

  // Directories are listed whatever the mask, so that the picker can still be walked.
  std::vector<DirEntry> txt;
  ASSERT_TRUE(ListDirectory(P("lord"), "*.TXT", true, txt));
  EXPECT_EQ(names(txt), (std::set<std::string>{"../", "Backup/"}));

  std::vector<DirEntry> rootList;
  ASSERT_TRUE(ListDirectory("/", "*.*", true, rootList));
  // The root has no parent to go up to, so the list must not offer one.
  for (const DirEntry& e : rootList) {
    EXPECT_NE(e.name, "..");
    EXPECT_NE(e.name, ".");
  }

  std::vector<DirEntry> none;
  EXPECT_FALSE(ListDirectory(P("MISSING"), "*.*", true, none));
  EXPECT_FALSE(ListDirectory(P("lord/README"), "*.*", true, none));
}

TEST_F(FilesTest, ReadTextLineIndexReadsTheWholeFile) {
  // A log of some 200 KB in mixed line ends, a Ctrl-Z near the end.
  std::string data;
  // The line ends take turns: CR LF, CR alone, LF alone. A lone CR is always followed by the next
  // line's text and never by an LF, so it can't be mistaken for half of a pair.
  for (int i = 0; i < 20000; ++i) {
    data += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
  }
  // The literal is split because a hex escape takes every hex digit that follows: joined up, the
  // "a" and "f" of "after" would become part of it.
  data +=
      "last\x1A"
      "after\r\n";
  Write("lord/LOGNOW.TXT", data);
  const TextLines text = ReadTextLineIndex(P("LORD/lognow.txt"), 100);
  // The raw data keeps everything, the bytes after the Ctrl-Z included. Only the splitting into
  // lines stops there.
  EXPECT_EQ(text.data, data);
  EXPECT_EQ(LinesOf(text), ReadTextLines(P("LORD/lognow.txt"), 100));
  // The 20000 numbered lines and "last" make 20001. "after" is behind the Ctrl-Z and is no line.
  ASSERT_EQ(text.size(), 20001u);
  EXPECT_EQ(text[0], "line 0");
  EXPECT_EQ(text[19999], "line 19999");
  EXPECT_EQ(text[text.size() - 1], "last");

  Write("lord/EMPTY.TXT", "");
  EXPECT_EQ(ReadTextLineIndex(P("lord/empty.txt"), 100).size(), 0u);
  // A file longer than its size said when it was opened is read to its end: here one that
  // says 0 bytes.
  if (StampOf("/proc/self/status").size == 0) {
    const TextLines status = ReadTextLineIndex("/proc/self/status", 100);
    // The line feed in front keeps the search from being satisfied by longer keys that end the
    // same way, such as PPid.
    EXPECT_NE(status.data.find("\nPid:"), std::string::npos) << status.data;
    // Its lines end with LF alone, each one a line.
    const std::vector<std::string> lines = LinesOf(status);
    EXPECT_EQ(lines.size(),
              static_cast<std::size_t>(std::count(status.data.begin(), status.data.end(), '\n')));
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("Pid:", 0) == 0; }),
              lines.end());
  }
  // Gives 0 when nothing is thrown, so a read that wrongly succeeds fails the compare too. Any
  // exception other than IoError passes through and fails the test.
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
  // A missing file gives 2, a missing directory on the way to it gives 3, and something that is
  // there but can't be read as a file gives 5. The three must stay distinct.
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
  // A FIFO nobody writes to: a plain open for reading would hang the test right here, so merely
  // getting to the end is part of what is checked.
  ASSERT_EQ(mkfifo(P("lord/PIPE.TXT").c_str(), 0600), 0);
  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListDirectory(P("lord"), "*.*", true, entries));
  for (const DirEntry& e : entries) EXPECT_NE(e.name, "PIPE.TXT");
  // A pipe would block the open, a device like /dev/zero never end: both are refused at once.
  for (const std::string& name : {P("lord/PIPE.TXT"), std::string("/dev/zero")}) {
    EXPECT_FALSE(CanOpenFile(name)) << name;
    try {
      ReadWholeFile(name);
      // Reached only if the read returned. Without it a call that throws nothing would pass
      // unnoticed.
      ADD_FAILURE() << name << " was read";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code, 5) << name;
    }
  }
}

// The readers of game files take a directory, a pipe or a device of the name for no file at
// all, and never block on one; a file that is there but fails to read still ends the program.
TEST_F(FilesTest, OnlyARegularFileIsThereToRead) {
  Write("lord/BAR.TXT", "one\ntwo\r\n");
  Write("lord/EMPTY.TXT", "");
  fs::create_directory(root_ / "lord/NEWS");
  ASSERT_EQ(mkfifo(P("lord/PIPE.TXT").c_str(), 0600), 0);
  // The links check that the kind is that of the target and not of the link itself. One that leads
  // nowhere counts as missing.
  fs::create_symlink("/dev/zero", root_ / "lord/ZERO.TXT");
  fs::create_symlink(root_ / "lord/NEWS", root_ / "lord/LINKDIR");
  fs::create_symlink(root_ / "lord/GONE", root_ / "lord/DANGLING");
  struct Case {
    std::string name;
    FileKind kind;
    // nullopt means there is no file to read, while an empty list means there is one without
    // lines. EMPTY.TXT tells the two apart.
    std::optional<std::vector<std::string>> lines;
  };
  using Lines = std::vector<std::string>;
  const Case cases[] = {
      {"LORD/bar.txt", FileKind::kRegular, Lines{"one", "two"}},
      {"lord/EMPTY.TXT", FileKind::kRegular, Lines{}},
      {"lord/NONE.TXT", FileKind::kMissing, std::nullopt},
      {"NODIR/BAR.TXT", FileKind::kMissing, std::nullopt},
      {"lord/news", FileKind::kDirectory, std::nullopt},
      {"lord/news/", FileKind::kDirectory, std::nullopt},
      {"lord/LINKDIR", FileKind::kDirectory, std::nullopt},
      {"lord/PIPE.TXT", FileKind::kOther, std::nullopt},
      {"lord/ZERO.TXT", FileKind::kOther, std::nullopt},
      {"lord/DANGLING", FileKind::kMissing, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = root_.string() + "/" + c.name;
    EXPECT_EQ(KindOf(name), c.kind);
    const std::optional<std::string> whole = TryReadWholeFile(name);
    const std::optional<TextLines> index = TryReadTextLineIndex(name, 100);
    // Must be an ASSERT: the code below dereferences both optionals whenever lines are expected.
    ASSERT_EQ(whole.has_value(), c.lines.has_value());
    ASSERT_EQ(index.has_value(), c.lines.has_value());
    if (c.lines) {
      EXPECT_EQ(SplitTextLines(*whole, 100), *c.lines);
      EXPECT_EQ(LinesOf(*index), *c.lines);
    }
  }
  EXPECT_EQ(KindOf("/dev/null"), FileKind::kOther);
  EXPECT_FALSE(TryReadWholeFile("/dev/null").has_value());

  // A file whose read fails: memory at address 0 is never mapped.
  fs::create_symlink("/proc/self/mem", root_ / "lord/MEM.TXT");
  // This needs a name that passes for a regular file and then fails on the read itself, so that
  // the error comes after the check of the kind. Where the system has no such file, the rest of
  // the test is skipped.
  if (KindOf(P("lord/MEM.TXT")) != FileKind::kRegular) GTEST_SKIP() << "no /proc/self/mem here";
  // Each reader gets its own try block, so the exception expected from the first does not keep the
  // second from running.
  for (int reader = 0; reader < 2; ++reader) {
    try {
      if (reader == 0) TryReadWholeFile(P("lord/MEM.TXT"));
      if (reader == 1) TryReadTextLineIndex(P("lord/MEM.TXT"), 100);
      ADD_FAILURE() << "reader " << reader << " read it";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code, kDiskReadError) << "reader " << reader;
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
  // The size goes from 3 to 8, so the stamps differ even if both writes fall within one tick of
  // the file system's clock.
  Write("BAR.TXT", "one more");
  EXPECT_NE(StampOf(P("BAR.TXT")), a);
}

// A reader keeps its file while the name is appended to, replaced and removed, and tells
// the two apart: the open file's own stamp and what the name stands for now.
TEST_F(FilesTest, FileReaderReadsInPiecesAndSeesTheNameChange) {
  Write("lord/LOGNOW.TXT", "0123456789");
  FileReader reader(P("LORD/lognow.txt"));
  char buf[16] = {};
  EXPECT_EQ(reader.ReadAt(0, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // 16 bytes are asked for from offset 8 of a 10-byte file, so only "89" is left to give. Starting
  // at the end itself gives 0 and no error.
  EXPECT_EQ(reader.ReadAt(8, buf, 16), 2u);  // short only at the end
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(reader.ReadAt(10, buf, 16), 0u);
  EXPECT_EQ(reader.Stamp(), reader.StampOfPath());
  EXPECT_EQ(reader.Stamp().size, 10);

  std::ofstream(root_ / "lord/LOGNOW.TXT", std::ios::binary | std::ios::app) << "ab";
  // The stamp is taken afresh from the open file on each call: the 10 bytes seen above are now 12,
  // without opening the reader again.
  EXPECT_EQ(reader.Stamp().size, 12);
  EXPECT_EQ(reader.ReadAt(10, buf, 16), 2u);
  EXPECT_EQ(std::string(buf, 2), "ab");

  // Replaced by a rename: the name stands for another file, the reader still reads its own.
  Write("lord/NEW.TXT", "new");
  // The rename moves the name to another inode, while the open reader keeps the old one alive.
  // From here on its path and its contents belong to different files.
  fs::rename(root_ / "lord/NEW.TXT", root_ / "lord/LOGNOW.TXT");
  EXPECT_NE(reader.StampOfPath().inode, reader.Stamp().inode);
  EXPECT_EQ(reader.StampOfPath().size, 3);
  // All 12 bytes of the old file, not the 3 of the file that now has the name.
  EXPECT_EQ(reader.ReadAt(0, buf, 16), 12u);

  fs::remove(root_ / "lord/LOGNOW.TXT");
  EXPECT_FALSE(reader.StampOfPath().exists);
  // An open file lives on after its last name is removed, so the reader's own stamp still says
  // that it exists.
  EXPECT_TRUE(reader.Stamp().exists);

  auto codeOf = [](const std::string& name) {
    try {
      FileReader open(name);
    } catch (const IoError& e) {
      return e.code;
    }
    return 0;
  };
  EXPECT_EQ(codeOf(P("lord/LOGNOW.TXT")), 2);
  // Unlike ReadWholeFile, which gives 5 for a directory, the reader treats one as a file that is
  // not there.
  EXPECT_EQ(codeOf(P("lord")), 2) << "a directory is no file to read";
}

TEST_F(FilesTest, ReplaceKeepsModeAndCaseAndLeavesNoTemporary) {
  Write("lord/darkbar.txt", "old\r\n");
  fs::permissions(root_ / "lord/darkbar.txt", fs::perms(0640));
  struct stat before {};
  ASSERT_EQ(stat(P("lord/darkbar.txt").c_str(), &before), 0);

  ReplaceFile(P("LORD/DARKBAR.TXT"), "new\r\n");
  EXPECT_EQ(Read("lord/darkbar.txt"), "new\r\n");
  EXPECT_EQ(Names("lord"), std::set<std::string>{"darkbar.txt"});
  struct stat after {};
  ASSERT_EQ(stat(P("lord/darkbar.txt").c_str(), &after), 0);
  // Since a new file takes the name, the old one's mode survives only if it is carried over. The
  // mask strips the file type bits from st_mode.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old one

  // A file that is not there yet is created under the name as written.
  ReplaceFile(P("LORD\\GARDEN.TXT"), "");
  EXPECT_EQ(Names("lord"), (std::set<std::string>{"darkbar.txt", "GARDEN.TXT"}));
  EXPECT_EQ(FileSize(P("lord/garden.txt")), 0);
}

TEST_F(FilesTest, ReplaceThroughALinkKeepsTheLink) {
  Write("real/BAR.TXT", "old");
  fs::create_directory(root_ / "lord");
  fs::create_symlink(root_ / "real/BAR.TXT", root_ / "lord/BAR.TXT");
  // Renaming onto the link's own name would turn the link into a regular file and leave the real
  // board old. The swap has to happen where the link leads, which is also why real/ is checked for
  // leftovers.
  ReplaceFile(P("lord/bar.txt"), "new");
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
  // A rename needs write permission on the directory only, so the system itself would let a
  // read-only file be replaced. The refusal has to come from ReplaceFile.
  EXPECT_EQ(codeOf(P("LORD/BAR.TXT")), 5);  // a read-only file is not rewritten
  fs::permissions(root_ / "lord/BAR.TXT", fs::perms(0644));
  // The file is writable again by now, so the directory, in which no new name can be made, is the
  // only obstacle left.
  fs::permissions(root_ / "lord", fs::perms(0555));
  EXPECT_EQ(codeOf(P("LORD/BAR.TXT")), 5);
  fs::permissions(root_ / "lord", fs::perms(0755));
  EXPECT_EQ(Read("lord/BAR.TXT"), "old");
  EXPECT_EQ(Names("lord"), std::set<std::string>{"BAR.TXT"});
}

// What can happen to a file between the read of a rewrite and its swap.
struct ChangeCase {
  const char* name;
  std::string before;                                             // the file when read
  std::function<void(FilesTest&, const std::string&)> meanwhile;  // then, before the rewrite
  RewriteResult::Status status;
  // Also "" where the file is gone, since the fixture's Read gives that for a missing file.
  std::string after;     // the file afterwards
  // Only the bytes carried over into the new file, so it stays empty whenever the rewrite did not
  // go ahead.
  std::string appended;  // RewriteResult::appended
};

std::vector<ChangeCase> ChangeCases() {
  using S = RewriteResult::Status;
  auto append = [](std::string bytes) {
    // The bytes are captured by copy, because the returned function runs long after the parameter
    // is gone.
    return [bytes](FilesTest&, const std::string& path) {
      std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    };
  };
  auto overwrite = [](std::string bytes) {
    return [bytes](FilesTest&, const std::string& path) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
  };
  // Puts a different inode under the name, even when the bytes are equal to the old ones. Contents
  // alone could not show this change.
  auto renameOver = [](std::string bytes) {
    return [bytes](FilesTest&, const std::string& path) {
      std::ofstream(path + ".game", std::ios::binary) << bytes;
      fs::rename(path + ".game", path);
    };
  };
  // The rewrite goes ahead if the same file still begins with the bytes read and those end in a
  // line end. For "game 1\r\nga" only "game 1\r\n" is carried over. A file rewritten in place as
  // "old\r\nnew\r\n" looks just like one appended to, so it too counts as growth and "new\r\n" is
  // kept.
  return {
      {"Unchanged", "old\r\n", [](FilesTest&, const std::string&) {}, S::kReplaced, "ours\r\n", ""},
      {"WholeLinesAppended", "old\r\n", append("game 1\r\ngame 2\r\n"), S::kReplaced,
       "ours\r\ngame 1\r\ngame 2\r\n", "game 1\r\ngame 2\r\n"},
      // A line still being written is left for the read after the swap.
      {"HalfALineAppended", "old\r\n", append("game 1\r\nga"), S::kReplaced, "ours\r\ngame 1\r\n",
       "game 1\r\n"},
      // Without a line end at the end of what was read, more bytes may be the rest of its line.
      {"AppendedToALastLineWithoutEnd", "old", append("er\r\n"), S::kChanged, "older\r\n", ""},
      {"TruncatedInPlace", "old\r\nolder\r\n", overwrite(""), S::kChanged, "", ""},
      {"RewrittenInPlaceSameSize", "old\r\n", overwrite("new\r\n"), S::kChanged, "new\r\n", ""},
      {"RewrittenInPlaceLonger", "old\r\n", overwrite("old\r\nnew\r\n"), S::kReplaced,
       "ours\r\nnew\r\n", "new\r\n"},
      {"RenamedOverBySameBytes", "old\r\n", renameOver("old\r\n"), S::kChanged, "old\r\n", ""},
      {"Removed", "old\r\n", [](FilesTest&, const std::string& path) { fs::remove(path); },
       S::kChanged, "", ""},
  };
}

TEST_F(FilesTest, RewriteGoesAheadOnlyOnTheFileAsRead) {
  for (const ChangeCase& c : ChangeCases()) {
    SCOPED_TRACE(c.name);
    Write("lord/BAR.TXT", c.before);
    const std::string path = P("lord/BAR.TXT");
    const FileSnapshot read = TakeSnapshot(P("LORD/bar.txt"));
    ASSERT_EQ(read.kind(), FileSnapshot::Kind::kFile);
    EXPECT_EQ(read.bytes(), c.before);
    EXPECT_TRUE(read.steady());
    c.meanwhile(*this, path);
    const RewriteResult result = RewriteIfUnchanged(P("LORD/BAR.TXT"), read, "ours\r\n");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.appended, c.appended);
    EXPECT_EQ(Read("lord/BAR.TXT"), c.after);
    // The old file, read after the swap, holds what the new one could not take in.
    if (c.status == RewriteResult::Status::kReplaced) {
      ASSERT_TRUE(result.replaced.has_value());
      // The old file is handed back with what it held at the swap, so a caller can find an
      // unfinished line, such as the "ga" above, that was not carried over.
      EXPECT_EQ(result.replaced->substr(0, c.before.size()), c.before);
    }
    // BAR.TXT is erased from the set instead of expected in it, because the Removed case ends
    // without one. Whatever remains is a leftover.
    std::set<std::string> left = Names("lord");
    left.erase("BAR.TXT");
    EXPECT_EQ(left, std::set<std::string>{});
    // Each case starts from an empty directory, so neither files nor inodes are carried from one
    // to the next.
    fs::remove_all(root_ / "lord");
  }
}

TEST_F(FilesTest, RewriteOfAMissingFileDoesNotOverwriteOneMadeMeanwhile) {
  fs::create_directory(root_ / "lord");
  // The snapshot records that nothing was there, and the rewrite holds the name to that: a file
  // made since counts as a change, as altered bytes would.
  const FileSnapshot missing = TakeSnapshot(P("LORD/NEW.TXT"));
  EXPECT_EQ(missing.kind(), FileSnapshot::Kind::kMissing);
  Write("lord/NEW.TXT", "theirs");
  EXPECT_EQ(RewriteIfUnchanged(P("LORD/NEW.TXT"), missing, "ours").status,
            RewriteResult::Status::kChanged);
  EXPECT_EQ(Read("lord/NEW.TXT"), "theirs");
  EXPECT_EQ(Names("lord"), std::set<std::string>{"NEW.TXT"});

  const FileSnapshot stillMissing = TakeSnapshot(P("LORD/OTHER.TXT"));
  const RewriteResult made = RewriteIfUnchanged(P("LORD/OTHER.TXT"), stillMissing, "ours");
  EXPECT_EQ(made.status, RewriteResult::Status::kReplaced);
  // There was no old file, so there are no old bytes to hand back.
  EXPECT_FALSE(made.replaced.has_value());
  EXPECT_EQ(Read("lord/OTHER.TXT"), "ours");
}

TEST_F(FilesTest, SnapshotTellsWhatIsThereWithoutReadingWhatIsNoFile) {
  Write("lord/BAR.TXT", "one\r\n");
  fs::create_directory(root_ / "lord/DIR.TXT");
  ASSERT_EQ(mkfifo(P("lord/PIPE.TXT").c_str(), 0600), 0);
  struct Case {
    std::string name;
    FileSnapshot::Kind kind;
  };
  const std::vector<Case> cases = {
      {P("LORD/BAR.TXT"), FileSnapshot::Kind::kFile},
      {P("LORD/NONE.TXT"), FileSnapshot::Kind::kMissing},
      {P("NODIR/BAR.TXT"), FileSnapshot::Kind::kMissing},
      {P("LORD/DIR.TXT"), FileSnapshot::Kind::kDirectory},
      // A FIFO with no writer would block a reader for good.
      {P("LORD/PIPE.TXT"), FileSnapshot::Kind::kOther},
      {"/dev/zero", FileSnapshot::Kind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileSnapshot read = TakeSnapshot(c.name);
    EXPECT_EQ(read.kind(), c.kind);
    EXPECT_EQ(read.bytes(), c.kind == FileSnapshot::Kind::kFile ? "one\r\n" : "");
  }
  if (geteuid() != 0) {
    // A regular file that can't be read is an error and not one more kind. Were it reported as
    // missing, a caller could go on to write over it.
    fs::permissions(root_ / "lord/BAR.TXT", fs::perms::none);
    try {
      TakeSnapshot(P("LORD/BAR.TXT"));
      ADD_FAILURE() << "an unreadable file was read";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code, 5);
    }
  }
}

TEST_F(FilesTest, RewriteReplacesAFifoOrLinkToOneByName) {
  fs::create_directories(root_ / "lord");
  fs::create_directories(root_ / "elsewhere");
  ASSERT_EQ(mkfifo(P("lord/PIPE.TXT").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(P("elsewhere/FIFO").c_str(), 0600), 0);
  fs::create_symlink(root_ / "elsewhere/FIFO", root_ / "lord/LINK.TXT");
  for (const char* name : {"lord/PIPE.TXT", "lord/LINK.TXT"}) {
    SCOPED_TRACE(name);
    const FileSnapshot read = TakeSnapshot(P(name));
    ASSERT_EQ(read.kind(), FileSnapshot::Kind::kOther);
    const RewriteResult result = RewriteIfUnchanged(P(name), read, "ours\r\n");
    EXPECT_EQ(result.status, RewriteResult::Status::kReplaced);
    EXPECT_FALSE(result.replaced.has_value());
    // symlink_status does not follow links, so this shows that LINK.TXT itself has become a
    // regular file. A link to a regular file is treated the other way by ReplaceFile: it stays,
    // and its target is replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / name)));
    EXPECT_EQ(Read(name), "ours\r\n");
  }
  // What the link led to is left alone.
  EXPECT_TRUE(fs::is_fifo(root_ / "elsewhere/FIFO"));
  EXPECT_EQ(Names("lord"), (std::set<std::string>{"LINK.TXT", "PIPE.TXT"}));
  // A directory cannot be replaced.
  fs::create_directory(root_ / "lord/DIR.TXT");
  // Taking the snapshot of a directory succeeds. It is the rewrite that refuses, with 5.
  const FileSnapshot dir = TakeSnapshot(P("lord/DIR.TXT"));
  try {
    RewriteIfUnchanged(P("lord/DIR.TXT"), dir, "ours");
    ADD_FAILURE() << "a directory was replaced";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code, 5);
  }
}

TEST_F(FilesTest, TemporaryNames) {
  const std::string me = std::to_string(getpid());
  struct Case {
    std::string name;
    bool temp;
  };
  // A temporary name is ".inkpeek.", a process id, a dot and exactly six letters or digits. The id
  // may be neither 0 nor as long as eleven digits. The pattern is strict because a replace deletes
  // stale files by it, and a user's .inkpeek.notes must not be among them.
  const std::vector<Case> cases = {
      {".inkpeek." + me + ".aZ09xY", true},
      {".inkpeek.1.abcdef", true},
      {".inkpeek.abcdef", false},  // no pid
      {".inkpeek." + me + ".abcde", false},
      {".inkpeek." + me + ".abcdefg", false},
      {".inkpeek." + me + ".abc-ef", false},
      {".inkpeek.0.abcdef", false},
      {".inkpeek.12345678901.abcdef", false},
      {"inkpeek.1.abcdef", false},
      {".inkpeek.notes", false},
      {"DARKBAR.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsReplaceTempName(c.name), c.temp) << c.name;
}

// A process that holds a lock on `path` (as a replace under way does) until it is killed.
pid_t HoldLock(const std::string& path) {
  // The child sends one byte through the pipe once it has the lock, and the parent waits for it,
  // so the lock is already held when this returns. The caller has to kill the child and reap it.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // An flock lock belongs to the open file, so the child opens its own. The lock then goes away
    // with the child, however it ends.
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c;
  if (read(ready[0], &c, 1) != 1) return -1;
  close(ready[0]);
  close(ready[1]);
  return child;
}

TEST_F(FilesTest, AReplaceRemovesTemporaryFilesOfKilledRunsOnly) {
  // A pid no process has: one that has just ended.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  // Until it is waited for, an ended child remains as a zombie and its pid still counts as in use.
  // Only after this does the pid belong to no process.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  // The names differ in the one thing that decides: an ended process and no lock, an ended process
  // but a lock held, this process's own pid, and a name that does not fit the pattern. Only the
  // first may be removed.
  const std::string stale = ".inkpeek." + std::to_string(gone) + ".Stale1";
  const std::string lockedByLiveRun = ".inkpeek." + std::to_string(gone) + ".Live01";
  const std::string oursJustMade = ".inkpeek." + std::to_string(getpid()) + ".Fresh1";
  const std::string notOurs = ".inkpeek.notes";
  for (const std::string& name : {stale, lockedByLiveRun, oursJustMade, notOurs}) {
    Write("lord/" + name, "half a board");
  }
  Write("lord/BAR.TXT", "old\r\n");
  // Fits the pattern and names an ended process, but is a directory, so it must survive both
  // replaces.
  fs::create_directory(root_ / "lord" / (".inkpeek." + std::to_string(gone) + ".Dir001"));
  const pid_t holder = HoldLock(P("lord/" + lockedByLiveRun));
  ASSERT_GT(holder, 0);

  // The file lists never show them.
  std::vector<DirEntry> listed;
  ASSERT_TRUE(ListDirectory(P("lord"), "*.*", true, listed));
  std::set<std::string> names;
  for (const DirEntry& e : listed) names.insert(e.name);
  EXPECT_EQ(names, (std::set<std::string>{"..", "BAR.TXT", notOurs}));

  ReplaceFile(P("LORD/BAR.TXT"), "new\r\n");
  kill(holder, SIGKILL);
  // Waiting makes sure that the process is gone, and its lock with it, before the second replace
  // looks at the file.
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(Names("lord"), (std::set<std::string>{"BAR.TXT", lockedByLiveRun, oursJustMade, notOurs,
                                                  ".inkpeek." + std::to_string(gone) + ".Dir001"}));
  // Its lock gone with its process, the next replace takes it.
  const FileSnapshot read = TakeSnapshot(P("LORD/BAR.TXT"));
  // RewriteIfUnchanged clears away stale files just as ReplaceFile does, so whichever call comes
  // next cleans up.
  EXPECT_EQ(RewriteIfUnchanged(P("LORD/BAR.TXT"), read, "newer\r\n").status,
            RewriteResult::Status::kReplaced);
  EXPECT_EQ(Names("lord"), (std::set<std::string>{"BAR.TXT", oursJustMade, notOurs,
                                                  ".inkpeek." + std::to_string(gone) + ".Dir001"}));
}

// A second process doing to the file what a game does, a few milliseconds into the watch.
TEST_F(FilesTest, WatchTellsAppendsFromRewrites) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> game;
    bool onlyGrows;
  };
  const std::vector<Case> cases = {
      {"Appends",
       [](const std::string& path) {
         // Five separate appends a little apart, so the watch sees the file grow several times and
         // must not take any of them for a rewrite.
         for (int i = 0; i < 5; ++i) {
           std::ofstream(path, std::ios::binary | std::ios::app) << "game\r\n";
           usleep(2000);
         }
       },
       true},
      {"TruncatesAndWrites",
       [](const std::string& path) {
         // Ends with the very bytes and size it began with, so comparing the contents before and
         // after would miss it.
         std::ofstream(path, std::ios::binary | std::ios::trunc) << "old\r\n";
       },
       false},
      {"RenamesOver",
       [](const std::string& path) {
         std::ofstream(path + ".game", std::ios::binary) << "old\r\ngame\r\n";
         fs::rename(path + ".game", path);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("BAR.TXT", "old\r\n");
    const FileSnapshot read = TakeSnapshot(P("BAR.TXT"));
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
      // Gives the parent time to start watching, so that the change falls inside the watch.
      usleep(20000);
      c.game(P("BAR.TXT"));
      // Leaves at once, without running the rest of the loop or the fixture's TearDown, which
      // would delete the directory under the parent.
      _exit(0);
    }
    // Long enough that the game is done well inside it even on a loaded machine (300 ms was
    // not always); a change ends the watch at once, so only the appending case waits it out.
    EXPECT_EQ(OnlyGrowsFor(read, 2000), c.onlyGrows);
    int status = 0;
    // A change ends the watch while the child may still be at work. It has to be finished before
    // the next case writes BAR.TXT again.
    ASSERT_EQ(waitpid(game, &status, 0), game);
  }
}

}  // namespace
