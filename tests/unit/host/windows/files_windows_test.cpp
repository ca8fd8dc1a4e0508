// The Windows host's files: names between the program's bytes and UTF-16, both separators,
// long paths, DOS wildcards on the system's search, the safe replace against a board another
// program holds open, and the run-time error numbers of Windows' error codes.
#include <gtest/gtest.h>

#include <windows.h>
#undef ReplaceFile
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/reserve.h"
#include "host/windows/wide.h"
#include "support/game_fixture.h"
#include "support/work_dir.h"

namespace inkpeek::host {
namespace {

using testing::TempDir;

// Sorted by byte value, so the order in which the search finds the files does not matter and
// capitals come before small letters: "NOTES" stands before "mail12.dat" in the lists expected
// below.
std::vector<std::string> Names(const std::string& dir, std::string_view mask, bool dirs) {
  std::vector<DirEntry> entries;
  EXPECT_TRUE(ListDirectory(dir, mask, dirs, entries)) << dir;
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The temporary files a replace may have left in `dir`, which the file lists never show.
std::vector<std::string> Leftovers(const std::string& dir) {
  // Asks Windows itself and not ListDirectory, which would hide the very names looked for.
  std::vector<std::string> out;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((windows::Widen(dir) + L"\\.inkpeek.*").c_str(), &found);
  // A search that matches nothing gives INVALID_HANDLE_VALUE, so this is the way out when no
  // temporary file is left. There is no handle to close then.
  if (find == INVALID_HANDLE_VALUE) return out;
  // FindFirstFileW has already filled in the first match, so it is taken before the next one is
  // asked for.
  do {
    out.push_back(windows::Narrow(found.cFileName));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return out;
}

// Runs `f` and gives the code of the IoError it throws, or 0 when it throws nothing. The codes
// expected below are all above 0, so a call that wrongly succeeds cannot pass for the error. Any
// other exception goes through and fails the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const IoError& e) {
    return e.code;
  }
  return 0;
}

TEST(WindowsNamesTest, NormalNames) {
  struct Case {
    std::string_view name;
    std::string normal;
    bool trailing;
  };
  // Runs of either separator become one backslash, except the pair that begins a share name. A
  // separator at the end is cut off and reported in `trailing`; a root such as "C:\" or "\" keeps
  // it, since it would mean something else without it, but reports it too. A name that begins with
  // "\\?\" stays as it is.
  const Case cases[] = {
      {"lord/BAR.TXT", "lord\\BAR.TXT", false},
      {"lord\\\\/BAR.TXT", "lord\\BAR.TXT", false},
      {"C:/lord/", "C:\\lord", true},
      {"C:\\", "C:\\", true},
      {"C:", "C:", false},
      {"/", "\\", true},
      {"\\\\server\\share\\lord\\", "\\\\server\\share\\lord", true},
      {"//server//share", "\\\\server\\share", false},
      {"\\\\?\\C:\\lord", "\\\\?\\C:\\lord", false},
      {"BAR.TXT", "BAR.TXT", false},
  };
  for (const Case& c : cases) {
    bool trailing = false;
    EXPECT_EQ(windows::NormalName(c.name, &trailing), c.normal) << c.name;
    EXPECT_EQ(trailing, c.trailing) << c.name;
  }
}

TEST(WindowsNamesTest, DirectoryAndLastParts) {
  struct Case {
    std::string path, dir, last;
  };
  // The directory of a file in a root keeps its backslash: "C:\" is the root of the drive, while
  // "C:" is the working directory on it, which is where "C:BAR.TXT" lies. A bare name has an empty
  // directory part.
  const Case cases[] = {
      {"lord\\BAR.TXT", "lord", "BAR.TXT"}, {"C:\\BAR.TXT", "C:\\", "BAR.TXT"},
      {"C:BAR.TXT", "C:", "BAR.TXT"},       {"\\BAR.TXT", "\\", "BAR.TXT"},
      {"BAR.TXT", "", "BAR.TXT"},           {"a\\b\\c", "a\\b", "c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windows::DirPart(c.path), c.dir) << c.path;
    EXPECT_EQ(windows::LastPart(c.path), c.last) << c.path;
  }
}

TEST(WindowsNamesTest, BytesToUtf16AndBack) {
  // UTF-8 as it is; bytes that are no UTF-8 are code page 437, as typed on our screens.
  EXPECT_EQ(windows::Widen("Zo\xC3\xAB"), L"Zo\u00EB");
  // 0x89 cannot stand in UTF-8 without a lead byte before it, so the name is read as code page
  // 437, where that byte is the same letter as above. The three shade blocks on the next line are
  // told apart in the same way.
  EXPECT_EQ(windows::Widen("Zo\x89"), L"Zo\u00EB");
  EXPECT_EQ(windows::Widen("\xB0\xB1\xB2"), L"\u2591\u2592\u2593");
  EXPECT_EQ(windows::Widen("plain"), L"plain");
  // The way back gives UTF-8 whatever the bytes were at first: "Zo\x89" widened and narrowed comes
  // out as "Zo\xC3\xAB", one byte longer.
  EXPECT_EQ(windows::Narrow(L"Zo\u00EB \u4E16"), "Zo\xC3\xAB \xE4\xB8\x96");
  EXPECT_EQ(windows::Narrow(windows::Widen("Zo\xC3\xAB")), "Zo\xC3\xAB");
}

TEST(WindowsNamesTest, CommandLineArgumentsAreQuotedTheWayProgramsSplitThem) {
  // The hard cases are an empty argument, which vanishes unless it is quoted, and backslashes
  // before a quote. When "with space\" is put in quotes, its last backslash has to be doubled, or
  // it would escape the closing quote and the argument would run on.
  const std::wstring cases[] = {
      L"C:\\lord\\BAR.TXT",
      L"C:\\the lord\\BAR.TXT",
      L"",
      L"a\"b",
      L"ends\\",
      L"with space\\",
      L"x\\\\\"y",
      L"tab\there",
      L"it's a $HOME; & | file",
  };
  for (const std::wstring& arg : cases) {
    // A program name has to come first, as Windows splits the first word by simpler rules, in
    // which a backslash escapes nothing. The argument under test is therefore argv[1].
    const std::wstring line = L"prog.exe " + windows::QuoteArgument(arg);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(argc, 2) << windows::Narrow(line);
    EXPECT_EQ(std::wstring(argv[1]), arg) << windows::Narrow(line);
    // CommandLineToArgvW gives the array and its strings as one block, freed by this one call, so
    // argv[1] is compared before it.
    LocalFree(argv);
  }
  // A path without blanks goes as it is.
  EXPECT_EQ(windows::QuoteArgument(L"C:\\lord\\BAR.TXT"), L"C:\\lord\\BAR.TXT");
}

TEST(WindowsNamesTest, RunTimeErrorNumbers) {
  struct Case {
    DWORD error;
    bool writing;
    int code;
  };
  // The number depends on `writing` as well as on the error: ERROR_FILE_NOT_FOUND is 2 for a read
  // and 3 for a write. Access denied, sharing, lock and write protection all become 5, the number
  // the tests of held and read-only boards below wait for.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, false, 2}, {ERROR_PATH_NOT_FOUND, false, 3},
      {ERROR_INVALID_NAME, false, 3},   {ERROR_TOO_MANY_OPEN_FILES, false, 4},
      {ERROR_ACCESS_DENIED, true, 5},   {ERROR_SHARING_VIOLATION, false, 5},
      {ERROR_LOCK_VIOLATION, true, 5},  {ERROR_WRITE_PROTECT, true, 5},
      {ERROR_DISK_FULL, true, 101},     {ERROR_HANDLE_DISK_FULL, true, 101},
      {ERROR_CRC, false, 100},          {ERROR_FILE_NOT_FOUND, true, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windows::RunTimeError(c.error, c.writing), c.code) << c.error;
  }
}

TEST(WindowsFilesTest, BothSeparatorsAndAnyCaseReachTheSameFile) {
  TempDir dir;
  dir.WriteFile("LORD/BAR.TXT", "inn\r\n");
  const std::string base = dir.path();
  for (const std::string& name :
       {base + "/LORD/BAR.TXT", base + "\\lord\\bar.txt", base + "//Lord\\\\Bar.Txt"}) {
    ASSERT_TRUE(ResolvePath(name)) << name;
    EXPECT_EQ(ReadWholeFile(name), "inn\r\n") << name;
    EXPECT_EQ(FileSize(name), 5) << name;
  }
  // A separator at the end asks for a directory, so the same ending that is fine here makes the
  // name of a file fail on the next line.
  EXPECT_TRUE(ResolvePath(base + "/LORD/"));
  EXPECT_FALSE(ResolvePath(base + "/LORD/BAR.TXT/")) << "a file is no directory";
  EXPECT_EQ(kPathSeparator, '\\');
}

TEST(WindowsFilesTest, NamesBeyondAsciiRoundTrip) {
  TempDir dir;
  const std::string utf8 = dir.PathOf("Zo\xC3\xAB.TXT");
  ReplaceFile(utf8, "hello");
  EXPECT_EQ(Names(dir.path(), "*.TXT", false), std::vector<std::string>{"Zo\xC3\xAB.TXT"});
  // The same name typed in code page 437 on the program's screens.
  EXPECT_EQ(ReadWholeFile(dir.PathOf("zo\x89.txt")), "hello");
  // The name is spelled out in UTF-16 and Windows is asked directly. A wrong conversion shared by
  // ReplaceFile and ReadWholeFile would agree with itself and go unseen in the checks above.
  const std::wstring wide = windows::Widen(dir.path()) + L"\\Zo\u00EB.TXT";
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsFilesTest, PathsPastTheClassicLimit) {
  TempDir dir;
  std::string path = dir.path();
  // Each round adds 40 characters and makes one directory, since CreateDirectoryW makes only the
  // last part of a path. From a base of 60 characters it takes six rounds to reach 300.
  while (path.size() < 300) {
    path += "\\a-rather-long-directory-name-for-a-game";
    const std::wstring wide = windows::WidePath(path);
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr)) << GetLastError();
  }
  const std::string board = path + "\\DARKBAR.TXT";
  ASSERT_GT(board.size(), 260u);
  // The first replace makes the file and the second goes over one that exists, so both ways are
  // tried with a long path.
  ReplaceFile(board, "first\r\n");
  ReplaceFile(board, "second\r\n");
  EXPECT_EQ(ReadWholeFile(board), "second\r\n");
  EXPECT_EQ(FileSize(board), 8);
  EXPECT_TRUE(FileExists(path + "\\DARK*.*"));
  EXPECT_EQ(Names(path, "*.*", false), std::vector<std::string>{"DARKBAR.TXT"});
  EXPECT_TRUE(StampOf(board).exists);
}

TEST(WindowsFilesTest, WildcardsAreDosOnes) {
  TempDir dir;
  for (const char* name : {"MAIL0.DAT", "mail12.dat", "MAIL", "MAILBOX.TXT", "NOTES"}) {
    dir.WriteFile(name, "x");
  }
  dir.WriteFile("MAILDIR/INNER.DAT", "x");
  const std::string base = dir.path();
  EXPECT_TRUE(FileExists(base + "\\MAIL*.DAT"));
  EXPECT_TRUE(FileExists(base + "/mail?.dat"));
  // Each question mark takes exactly one character: "MAIL0.DAT" has one after "MAIL" and
  // "mail12.dat" has two, so three marks match neither.
  EXPECT_FALSE(FileExists(base + "\\MAIL???.DAT"));
  EXPECT_FALSE(FileExists(base + "\\*.BIN"));
  EXPECT_FALSE(FileExists(base + "\\NOWHERE\\*.*"));
  EXPECT_EQ(Names(base, "MAIL*.DAT", false), (std::vector<std::string>{"MAIL0.DAT", "mail12.dat"}));
  // "*.*" takes names without a dot too; directories come only when asked for, all of them.
  EXPECT_EQ(Names(base, "*.*", false),
            (std::vector<std::string>{"MAIL", "MAIL0.DAT", "MAILBOX.TXT", "NOTES", "mail12.dat"}));
  // The mask holds for files only: MAILDIR and ".." are listed though neither ends in ".DAT".
  // INNER.DAT is missing because the listing does not go down into directories.
  EXPECT_EQ(Names(base, "*.DAT", true),
            (std::vector<std::string>{"..", "MAIL0.DAT", "MAILDIR", "mail12.dat"}));
}

TEST(WindowsFilesTest, ReadErrorsHaveTheirNumbers) {
  TempDir dir;
  dir.WriteFile("LORD/BAR.TXT", "x");
  const std::string base = dir.path();
  // A missing file in a directory that exists is 2, a missing directory on the way is 3, and a
  // directory read as a file is 5.
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(base + "\\LORD\\NONE.TXT"); }), 2);
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(base + "\\NODIR\\BAR.TXT"); }), 3);
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(base + "\\LORD"); }), 5);
  // Devices are no game files: reading the console would never end.
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile("NUL"); }), 5);
  EXPECT_FALSE(CanOpenFile("NUL"));
  EXPECT_EQ(FileSize(base + "\\LORD"), -1);
  EXPECT_EQ(ErrorOf([&] { ReplaceFile(base + "\\NODIR\\BAR.TXT", "x"); }), 3);
}

TEST(WindowsFilesTest, ReplaceKeepsAttributesAndRefusesReadOnly) {
  TempDir dir;
  const std::string board = dir.WriteFile("GARDEN.TXT", "old\r\n");
  const std::wstring wide = windows::Widen(board);
  // The hidden mark belongs to the old file; a new file put in its place has it only if the
  // replace carries it over.
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ReplaceFile(board, "new\r\n");
  EXPECT_EQ(ReadWholeFile(board), "new\r\n");
  EXPECT_NE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ErrorOf([&] { ReplaceFile(board, "lost\r\n"); }), 5);
  // The read-only mark comes off again once the refusal is seen, as Windows will not delete a file
  // that has it.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadWholeFile(board), "new\r\n");
  EXPECT_TRUE(Leftovers(dir.path()).empty());
}

TEST(WindowsFilesTest, ABoardHeldWithoutDeleteSharingStaysWhole) {
  TempDir dir;
  const std::string board = dir.WriteFile("DARKBAR.TXT", "the game's board\r\n");
  // The way a DOS program's file opens look to Windows: reading and writing shared, deleting
  // (and so replacing) not.
  HANDLE held = CreateFileW(windows::Widen(board).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorOf([&] { ReplaceFile(board, "half a post"); }), 5);
  CloseHandle(held);
  EXPECT_EQ(ReadWholeFile(board), "the game's board\r\n");
  EXPECT_TRUE(Leftovers(dir.path()).empty());

  // Held with deleting shared (as our own readers hold files), the replace goes through.
  held = CreateFileW(windows::Widen(board).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The other handle is still open during this replace and is closed only after it.
  ReplaceFile(board, "posted\r\n");
  CloseHandle(held);
  EXPECT_EQ(ReadWholeFile(board), "posted\r\n");
  EXPECT_TRUE(Leftovers(dir.path()).empty());
}

TEST(WindowsFilesTest, ABareNameIsReplacedInTheWorkingDirectory) {
  TempDir dir;
  dir.WriteFile("INKPEEK.CFG", "old\r\n");
  // Declared after `dir`, so it is destroyed first. Windows does not remove a directory while it
  // is some process's working directory.
  testing::WorkingDir inside(dir.path());
  ReplaceFile("INKPEEK.CFG", "new\r\n");
  EXPECT_EQ(ReadWholeFile("inkpeek.cfg"), "new\r\n");
  ReplaceFile("NEW.CFG", "made\r\n");
  EXPECT_EQ(ReadWholeFile(".\\NEW.CFG"), "made\r\n");
  EXPECT_TRUE(Leftovers(".").empty());
}

TEST(WindowsFilesTest, ARewriteOfABoardHeldWithoutDeleteSharingLeavesItWhole) {
  TempDir dir;
  const std::string board = dir.WriteFile("DARKBAR.TXT", "the game's board\r\n");
  // Taken before the board is opened below, and the bytes do not change in between, so the error 5
  // comes from the open handle and not from a board that differs from its basis.
  FileSnapshot basis = TakeSnapshot(board);
  HANDLE held = CreateFileW(windows::Widen(board).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorOf([&] { RewriteIfUnchanged(board, basis, "half a post"); }), 5);
  CloseHandle(held);
  EXPECT_EQ(ReadWholeFile(board), "the game's board\r\n");
  EXPECT_TRUE(Leftovers(dir.path()).empty());
}

TEST(WindowsFilesTest, TemporaryFilesOfAKilledRunGoAndAreNeverListed) {
  TempDir dir;
  // No process has pid 1 here; one of ours that is still held open stays.
  dir.WriteFile(".inkpeek.1.AbC123", "left by a killed run");
  const std::string live = dir.PathOf(".inkpeek.1.HELD01");
  dir.WriteFile(".inkpeek.1.HELD01", "being written");
  // Share mode 0 lets nobody else open or delete the file while this handle lives, which is how a
  // file still being written is told from one left behind.
  HANDLE held = CreateFileW(windows::Widen(live).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  dir.WriteFile(".inkpeek.notours", "someone else's");
  EXPECT_EQ(Names(dir.path(), "*.*", false), std::vector<std::string>{".inkpeek.notours"});
  // Replacing any file in the directory also clears out old temporary files there; the three
  // checks after it rest on this call.
  ReplaceFile(dir.PathOf("BAR.TXT"), "x\r\n");
  EXPECT_FALSE(dir.Exists(".inkpeek.1.AbC123"));
  EXPECT_TRUE(dir.Exists(".inkpeek.1.HELD01"));
  EXPECT_TRUE(dir.Exists(".inkpeek.notours"));
  CloseHandle(held);
  // The name needs a number and then six characters: "a1B2c" is one short, and "x" is no number.
  // ".inkpeek.notours" does not fit either, so it is listed and kept.
  EXPECT_TRUE(IsReplaceTempName(".inkpeek.1234.a1B2c3"));
  EXPECT_FALSE(IsReplaceTempName(".inkpeek.1234.a1B2c"));
  EXPECT_FALSE(IsReplaceTempName(".inkpeek.x.a1B2c3"));
}

TEST(WindowsFilesTest, DevicesAreNeverOpenedForARewrite) {
  EXPECT_EQ(TakeSnapshot("NUL").kind(), FileSnapshot::Kind::kOther);
  TempDir dir;
  // A device name counts even with an extension and a directory before it; no such file was made
  // here.
  EXPECT_EQ(TakeSnapshot(dir.PathOf("com1.txt")).kind(), FileSnapshot::Kind::kOther);
  EXPECT_EQ(TakeSnapshot(dir.path()).kind(), FileSnapshot::Kind::kDirectory);
}

// Room made sure for a board about to be written over in place: the board keeps its bytes, a
// room smaller than the board cuts nothing, and where the file system cannot set clusters aside
// (Wine's cannot) the board is made as long as the room with zeros, which the write then covers.
TEST(WindowsFilesTest, RoomMadeSureKeepsTheBoardsBytes) {
  TempDir dir;
  const std::string old = "  `2Barak\r\n  `0Hi\r\n";
  const std::string path = dir.WriteFile("DARKBAR.TXT", old);
  // Everything is shared because ReadWholeFile opens the board below while this handle is still
  // open.
  HANDLE h = CreateFileW(windows::WidePath(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The board is 19 bytes long, so 4 is less than it holds and 8192 is more. The small size goes
  // first, while the board still has its own length.
  for (const std::size_t size : {std::size_t{4}, std::size_t{8192}}) {
    SCOPED_TRACE(size);
    EXPECT_NO_THROW(ReserveSpace(reinterpret_cast<std::intptr_t>(h), size));
    const std::string now = ReadWholeFile(path);
    ASSERT_GE(now.size(), old.size());
    EXPECT_EQ(now.substr(0, old.size()), old);
    // For size 4 only the old length of 19 can pass, as the check above rules out anything
    // shorter. For 8192 the board is 19 or 8192 bytes long, and whatever follows the old bytes
    // must be zeros.
    EXPECT_TRUE(now.size() == old.size() || now.size() == size) << now.size();
    EXPECT_EQ(now.find_first_not_of('\0', old.size()), std::string::npos);
  }
  CloseHandle(h);
}

}  // namespace
}  // namespace inkpeek::host
