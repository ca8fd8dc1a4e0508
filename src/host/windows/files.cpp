#include "host/files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Ours is host::ReplaceFile; the system's is ReplaceFileW, called by that name.
#undef ReplaceFile

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "host/dos_names.h"
#include "host/reserve.h"
#include "host/windows/wide.h"

namespace inkpeek::host {
namespace {

using windows::DirPart;
using windows::LastPart;
using windows::Narrow;
using windows::NormalName;
using windows::RunTimeError;
using windows::WidePath;

// Every reader shares the file with everyone, the game included: the game may append to its
// log or rewrite a board while we read it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A board held by a program that does not share deletion cannot be replaced at that moment;
// it is tried this many times, the waits growing, before the replace is given up.
constexpr int kReplaceTries = 6;
constexpr DWORD kReplaceFirstWaitMs = 50;

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Get() const { return h_; }
  HANDLE Release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  BOOL Close() {
    BOOL ok = TRUE;
    if (Valid()) ok = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out = dir;
  if (out.back() != '\\' && !(out.size() == 2 && out[1] == ':')) out += '\\';
  out.append(name);
  return out;
}

DWORD AttributesOf(const std::string& path) {
  return GetFileAttributesW(WidePath(path).c_str());
}

bool IsDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::int64_t SizeOf(DWORD high, DWORD low) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

// 100-nanosecond ticks since 1601 to the C library's time.
constexpr std::int64_t kTicksTo1970 = 116444736000000000LL;
std::int64_t TicksOf(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
}
std::time_t TimeOf(const FILETIME& t) {
  return static_cast<std::time_t>((TicksOf(t) - kTicksTo1970) / 10000000);
}

// The directory part of `name` as it must exist for a file to be made or found in it.
std::optional<std::string> ExistingDirOf(const std::string& path) {
  const std::string dir = DirPart(path);
  if (dir.empty()) return dir;
  if (!IsDirectory(AttributesOf(dir))) return std::nullopt;
  return dir;
}

// Opens a file for reading the way every reader here does: 2 missing, 3 no such directory,
// 5 for anything that is no file on a disk (a directory, a device such as CON or NUL).
Handle OpenForReading(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  if (!path) {
    const std::string normal = NormalName(name);
    throw IoError{!normal.empty() && ExistingDirOf(normal) ? kFileNotFound : kPathNotFound};
  }
  Handle h(CreateFileW(WidePath(*path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.Valid()) throw IoError{RunTimeError(GetLastError(), false)};
  if (GetFileType(h.Get()) != FILE_TYPE_DISK) throw IoError{kAccessDenied};
  return h;
}

FileStamp StampOfHandle(HANDLE h) {
  FileStamp stamp;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return stamp;
  stamp.exists = true;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = SizeOf(info.nFileSizeHigh, info.nFileSizeLow);
  stamp.mtimeNs = (TicksOf(info.ftLastWriteTime) - kTicksTo1970) * 100;
  return stamp;
}

FileStamp StampOfHost(const std::string& path) {
  // Attributes only: a file the game holds open without sharing can still be looked at.
  Handle h(CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return h.Valid() ? StampOfHandle(h.Get()) : FileStamp{};
}

// Reads the open file up to `limit` bytes. The buffer is sized once from the file's size; a
// file that grows or shrinks meanwhile is still read to its end.
std::string ReadOpenFile(const Handle& h, std::size_t limit) {
  std::string out;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h.Get(), &size) && size.QuadPart > 0) {
    out.resize(static_cast<std::size_t>(
        std::min(static_cast<std::uint64_t>(size.QuadPart), std::uint64_t{limit})));
  }
  std::size_t got = 0;
  char more[65536];
  for (;;) {
    char* into = out.data() + got;
    std::size_t room = out.size() - got;
    if (room == 0) {
      into = more;
      room = std::min(sizeof more, limit - got);
      if (room == 0) break;
    }
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(h.Get(), into, ask, &n, nullptr)) throw IoError{kDiskReadError};
    if (n == 0) break;
    if (into == more) out.append(more, n);
    got += n;
  }
  out.resize(got);
  return out;
}

constexpr std::string_view kTempPrefix = ".inkpeek.";

// The pid in a temporary file's name (".inkpeek.<pid>.<six letters or digits>"); 0 when it is
// none of ours.
unsigned long TempNamePid(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return 0;
  name.remove_prefix(kTempPrefix.size());
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 10) return 0;
  unsigned long pid = 0;
  for (char c : name.substr(0, dot)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + static_cast<unsigned long>(c - '0');
  }
  const std::string_view suffix = name.substr(dot + 1);
  if (suffix.size() != 6) return 0;
  for (char c : suffix) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return 0;
  }
  return pid;
}

bool ProcessAlive(unsigned long pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return alive;
}

// Temporary files that a killed run left in `dir`. Ours are held open without sharing while
// they are written, so one that is still being written cannot be deleted; of the others, one
// goes when the process named in it is gone or, since pids are reused, when it is a minute old.
void RemoveStaleTemps(const std::string& dir) {
  constexpr std::int64_t kAbandonedAfterTicks = 60LL * 10000000;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileExW(WidePath(Join(dir, ".inkpeek.*")).c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  FILETIME nowTime{};
  GetSystemTimeAsFileTime(&nowTime);
  const std::int64_t now = TicksOf(nowTime);
  do {
    const std::string name = Narrow(found.cFileName);
    const unsigned long pid = TempNamePid(name);
    if (pid == 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const bool old = now - TicksOf(found.ftLastWriteTime) > kAbandonedAfterTicks;
    if (!ProcessAlive(pid) || old) DeleteFileW(WidePath(Join(dir, name)).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// The temporary file of one replace, beside the file it replaces: held without sharing while
// it is ours, removed unless it was put in place.
class TempFile {
 public:
  explicit TempFile(const std::string& dir) {
    static constexpr char kLetters[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static unsigned long long counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      unsigned long long mix =
          (GetTickCount64() << 16) ^ (++counter * 0x9E3779B97F4A7C15ull) ^ GetCurrentThreadId();
      std::string suffix;
      for (int i = 0; i < 6; ++i, mix /= 62) suffix += kLetters[mix % 62];
      path_ = Join(dir,
                   std::string(kTempPrefix) + std::to_string(GetCurrentProcessId()) + "." + suffix);
      handle_ = CreateFileW(WidePath(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) return;
      const DWORD err = GetLastError();
      if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
        throw IoError{RunTimeError(err, true)};
      }
    }
    throw IoError{kDiskWriteError};
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!moved_) DeleteFileW(WidePath(path_).c_str());
  }
  HANDLE Get() const { return handle_; }
  const std::string& Path() const { return path_; }
  void CloseChecked() {
    const BOOL ok = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!ok) throw IoError{kDiskWriteError};
  }
  void Moved() { moved_ = true; }

 private:
  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool moved_ = false;
};

void WriteAll(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, data.data(), ask, &n, nullptr)) {
      throw IoError{RunTimeError(GetLastError(), true)};
    }
    if (n == 0) throw IoError{kDiskWriteError};
    data.remove_prefix(n);
  }
}

// Errors after which a replace is worth trying again: another program has the file open
// without sharing its deletion, or a scanner looks at it for a moment.
bool MayPass(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
         err == ERROR_ACCESS_DENIED || err == ERROR_UNABLE_TO_REMOVE_REPLACED ||
         err == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return path;
  full.resize(got);
  return full;
}

// Puts the temporary file in the old one's place in one step. An existing file is replaced
// with ReplaceFileW, which keeps its attributes and security; a new one is moved into place.
// Without a backup name both leave the old file whole when they fail.
bool MoveIntoPlace(const std::string& temp, const std::string& target, bool exists, DWORD& err) {
  // Whole paths: Wine's ReplaceFileW fails on names relative to the working directory.
  const std::wstring from = FullPath(WidePath(temp));
  const std::wstring to = FullPath(WidePath(target));
  BOOL ok;
  if (exists) {
    ok = ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                      nullptr);
  } else {
    ok = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  err = ok ? 0 : GetLastError();
  return ok != 0;
}

// The names Windows keeps for devices in every directory: never opened as files.
bool IsDeviceName(const std::string& path) {
  std::string last = LastPart(path);
  last = last.substr(0, last.find('.'));
  while (!last.empty() && last.back() == ' ') last.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsNoCase(last, device)) return true;
  }
  return last.size() == 4 &&
         (EqualsNoCase(last.substr(0, 3), "COM") || EqualsNoCase(last.substr(0, 3), "LPT")) &&
         last[3] >= '1' && last[3] <= '9';
}

}  // namespace

std::optional<std::string> ResolvePath(std::string_view name) {
  // A NUL byte would end the name early on its way to the system: such a name names nothing.
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  bool trailing = false;
  std::string path = NormalName(name, &trailing);
  if (HasWildcard(path)) return std::nullopt;
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if (trailing && !IsDirectory(attributes)) return std::nullopt;
  return path;
}

std::optional<std::string> ResolveForWrite(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string path = NormalName(name);
  if (LastPart(path).empty() || !ExistingDirOf(path)) return std::nullopt;
  return path;
}

bool FileExists(std::string_view name) {
  const std::string path = NormalName(name);
  const std::string mask = LastPart(path);
  if (!HasWildcard(mask)) return ResolvePath(name).has_value();
  std::optional<std::string> dir = ExistingDirOf(path);
  if (!dir || HasWildcard(*dir)) return false;
  // The system narrows the search; our own match decides, so that a long name is not found
  // by its short 8.3 form and the DOS rules are the same as on every host.
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileExW(WidePath(Join(*dir, mask)).c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    const std::string entry = Narrow(found.cFileName);
    if (entry == "." || entry == "..") continue;
    if (WildcardMatch(mask, entry)) {
      any = true;
      break;
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return any;
}

std::int64_t FileSize(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  if (!path) return -1;
  Handle h(CreateFileW(WidePath(*path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                       OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size{};
  if (!h.Valid() || GetFileType(h.Get()) != FILE_TYPE_DISK || !GetFileSizeEx(h.Get(), &size)) {
    return -1;
  }
  constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
  return size.QuadPart > kMaxSize ? kMaxSize : static_cast<std::int64_t>(size.QuadPart);
}

bool CanOpenFile(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  if (!path) return false;
  Handle h(CreateFileW(WidePath(*path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0,
                       nullptr));
  return h.Valid() && GetFileType(h.Get()) == FILE_TYPE_DISK;
}

FileKind KindOf(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  if (!path) return FileKind::kMissing;
  if (IsDeviceName(*path)) return FileKind::kOther;
  const DWORD attributes = AttributesOf(*path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::kMissing;
  return IsDirectory(attributes) ? FileKind::kDirectory : FileKind::kRegular;
}

bool ChangeDirectory(const std::string& dir, std::string& reason) {
  if (SetCurrentDirectoryW(WidePath(NormalName(dir)).c_str())) return true;
  const DWORD err = GetLastError();
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  reason = text != nullptr ? Narrow(text) : "error " + std::to_string(err);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return false;
}

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool ListDirectory(std::string_view dir, std::string_view mask, bool includeDirs,
                   std::vector<DirEntry>& out) {
  std::optional<std::string> path =
      dir.empty() ? std::optional<std::string>(".") : ResolvePath(dir);
  if (!path || !IsDirectory(AttributesOf(*path))) return false;
  // The root of a drive or a share has no "..": its parent is itself.
  const std::wstring wide = WidePath(*path);
  wchar_t full[MAX_PATH * 2];
  const DWORD fullSize = GetFullPathNameW(wide.c_str(), MAX_PATH * 2, full, nullptr);
  wchar_t parent[MAX_PATH * 2];
  const std::wstring up = std::wstring(full, fullSize) + L"\\..";
  const DWORD parentSize = GetFullPathNameW(up.c_str(), MAX_PATH * 2, parent, nullptr);
  auto strip = [](std::wstring s) {
    while (s.size() > 3 && s.back() == L'\\') s.pop_back();
    return s;
  };
  const bool isRoot =
      fullSize > 0 && parentSize > 0 &&
      CompareStringOrdinal(strip(std::wstring(full, fullSize)).c_str(), -1,
                           strip(std::wstring(parent, parentSize)).c_str(), -1, TRUE) == CSTR_EQUAL;

  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileExW(WidePath(Join(*path, "*")).c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool sawParent = false;
  do {
    const std::string entryName = Narrow(found.cFileName);
    if (entryName.empty() || entryName == "." || IsReplaceTempName(entryName)) continue;
    const bool isDir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (entryName == "..") {
      if (!includeDirs || isRoot) continue;
      sawParent = true;
    }
    if (isDir) {
      if (!includeDirs) continue;
    } else if (!WildcardMatch(mask, entryName)) {
      continue;
    }
    DirEntry entry;
    entry.name = entryName;
    entry.isDir = isDir;
    entry.size = isDir ? 0 : SizeOf(found.nFileSizeHigh, found.nFileSizeLow);
    entry.mtime = TimeOf(found.ftLastWriteTime);
    out.push_back(std::move(entry));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // A file system that lists no ".." still has a parent to walk up to.
  if (includeDirs && !isRoot && !sawParent) {
    DirEntry entry;
    entry.name = "..";
    entry.isDir = true;
    out.insert(out.begin(), std::move(entry));
  }
  return true;
}

std::string ReadWholeFile(std::string_view name) {
  return ReadOpenFile(OpenForReading(name), std::numeric_limits<std::size_t>::max());
}

std::vector<std::string> ReadTextLines(std::string_view name, std::size_t maxLine) {
  return SplitTextLines(ReadWholeFile(name), maxLine);
}

TextLines ReadTextLineIndex(std::string_view name, std::size_t maxLine) {
  return IndexTextLines(ReadOpenFile(OpenForReading(name), kMaxIndexedText), maxLine);
}

namespace {

// The file at `name` opened for reading when it is a file on a disk; an invalid handle when
// nothing is there to read (missing, a directory, a device, or any of these by the open).
Handle OpenIfRegular(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  if (!path || IsDeviceName(*path)) return Handle{};
  const DWORD attributes = AttributesOf(*path);
  if (attributes == INVALID_FILE_ATTRIBUTES || IsDirectory(attributes)) return Handle{};
  Handle h(CreateFileW(WidePath(*path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.Valid()) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return Handle{};
    throw IoError{RunTimeError(err, false)};
  }
  if (GetFileType(h.Get()) != FILE_TYPE_DISK) return Handle{};
  return h;
}

}  // namespace

std::optional<std::string> TryReadWholeFile(std::string_view name) {
  const Handle h = OpenIfRegular(name);
  if (!h.Valid()) return std::nullopt;
  return ReadOpenFile(h, std::numeric_limits<std::size_t>::max());
}

std::optional<TextLines> TryReadTextLineIndex(std::string_view name, std::size_t maxLine) {
  const Handle h = OpenIfRegular(name);
  if (!h.Valid()) return std::nullopt;
  return IndexTextLines(ReadOpenFile(h, kMaxIndexedText), maxLine);
}

FileStamp StampOf(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  return path ? StampOfHost(*path) : FileStamp{};
}

namespace {

// Where the new file goes: the name as the resolver finds it. A directory is refused, and so
// is a read-only file, even though its directory would allow the replace. `attributes` are
// those of the file found (INVALID_FILE_ATTRIBUTES: none).
std::string ReplaceTarget(std::string_view name, DWORD& attributes) {
  std::optional<std::string> target = ResolveForWrite(name);
  if (!target) throw IoError{kPathNotFound};
  attributes = AttributesOf(*target);
  // The replace names the new file as it is asked to: an existing file's own spelling is
  // asked for, so that "bar.txt" stays "bar.txt" whatever case the game's name has.
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileExW(WidePath(*target).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
      const std::string onDisk = Narrow(found.cFileName);
      if (EqualsNoCase(onDisk, LastPart(*target))) *target = Join(DirPart(*target), onDisk);
    }
  }
  if (IsDirectory(attributes)) throw IoError{kAccessDenied};
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    throw IoError{kAccessDenied};
  }
  return *target;
}

// The bytes of the new file, flushed to the disk; the old file's attributes (hidden, system,
// archive) as its mode is kept on POSIX. ReplaceFileW keeps them itself on Windows; Wine's
// does not.
void FillTemp(TempFile& temp, DWORD oldAttributes, std::string_view contents) {
  WriteAll(temp.Get(), contents);
  if (!FlushFileBuffers(temp.Get())) throw IoError{RunTimeError(GetLastError(), true)};
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & kKept) != 0) {
    FILE_BASIC_INFO info{};
    if (GetFileInformationByHandleEx(temp.Get(), FileBasicInfo, &info, sizeof info)) {
      info.FileAttributes = oldAttributes & kKept;
      SetFileInformationByHandle(temp.Get(), FileBasicInfo, &info, sizeof info);
    }
  }
}

// Moves the finished temporary file into place, trying again while another program holds the
// old file without sharing its deletion: a few times, then the replace is given up (access
// denied) with the old file whole.
void PutInPlace(TempFile& temp, const std::string& target, bool exists) {
  temp.CloseChecked();
  DWORD waitMs = kReplaceFirstWaitMs;
  for (int attempt = 1;; ++attempt) {
    DWORD err = 0;
    if (MoveIntoPlace(temp.Path(), target, exists, err)) break;
    if (!MayPass(err)) throw IoError{RunTimeError(err, true)};
    if (attempt == kReplaceTries) throw IoError{kAccessDenied};
    Sleep(waitMs);
    waitMs *= 2;
  }
  temp.Moved();
}

// The whole of an open file from its start, whatever its position.
std::string ReadAllAt(HANDLE h) {
  std::string out;
  char buf[65536];
  for (;;) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(out.size() & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(out.size()) >> 32);
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      throw IoError{kDiskReadError};
    }
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

struct Version {
  std::int64_t size = 0;
  std::int64_t writeTicks = 0;
  std::int64_t changeTicks = 0;
  bool operator==(const Version&) const = default;
};

Version VersionOf(HANDLE h) {
  Version v;
  FILE_BASIC_INFO basic{};
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size)) v.size = size.QuadPart;
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    v.writeTicks = basic.LastWriteTime.QuadPart;
    v.changeTicks = basic.ChangeTime.QuadPart;
  }
  return v;
}

struct Identity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};

std::optional<Identity> IdentityOf(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  return Identity{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The file the name leads to now, by its identity; nothing when there is none.
std::optional<Identity> IdentityAt(const std::string& path) {
  Handle h(CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.Valid()) return std::nullopt;
  return IdentityOf(h.Get());
}

// Waits until the open file has not changed for `settleMs` (at most two seconds), then reads
// it.
std::string ReadOnceSettled(HANDLE h, int settleMs) {
  constexpr int kMostMs = 2000;
  Version last = VersionOf(h);
  int quietMs = 0;
  for (int waited = 0; quietMs < settleMs && waited < kMostMs; ++waited) {
    Sleep(1);
    const Version now = VersionOf(h);
    quietMs = now == last ? quietMs + 1 : 0;
    last = now;
  }
  return ReadAllAt(h);
}

}  // namespace

struct SnapshotAccess {
  static HANDLE Of(const FileSnapshot& s) { return static_cast<HANDLE>(s.handle_); }
  static bool Is(const FileSnapshot& s, const std::optional<Identity>& id) {
    return id && id->volume == s.device_ && id->index == s.inode_;
  }
};

namespace {

// Whether `path` still holds what `basis` read. Whole lines appended to it since are handed to
// `adopt` (once each) and count as still the same; a line being written counts too (it is left
// for the read after the swap).
template <typename Adopt>
bool StillAsRead(const FileSnapshot& basis, const std::string& path, std::string& adopted,
                 Adopt adopt) {
  switch (basis.kind()) {
    case FileSnapshot::Kind::kMissing:
      return AttributesOf(path) == INVALID_FILE_ATTRIBUTES;
    case FileSnapshot::Kind::kOther:
      return IsDeviceName(path) || SnapshotAccess::Is(basis, IdentityAt(path));
    case FileSnapshot::Kind::kDirectory:
      return false;
    case FileSnapshot::Kind::kFile:
      break;
  }
  // Appends come a line at a time; a few rounds take in those that arrive while we look.
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    if (!SnapshotAccess::Is(basis, IdentityAt(path))) return false;
    const std::string now = ReadAllAt(SnapshotAccess::Of(basis));
    std::string_view added;
    switch (CompareReadAgain(basis.bytes() + adopted, now, added)) {
      case ReadAgain::kSame:
        return true;
      case ReadAgain::kChanged:
        return false;
      case ReadAgain::kLinesAdded:
        adopt(added);
        adopted.append(added);
        break;
    }
  }
  return true;
}

RewriteResult RewriteInPlace(const std::string& path, const FileSnapshot& basis,
                             std::string_view contents) {
  RewriteResult result;
  Handle h(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0,
                       nullptr));
  if (!h.Valid()) throw IoError{RunTimeError(GetLastError(), true)};
  std::string all(contents);
  if (!SnapshotAccess::Is(basis, IdentityOf(h.Get())) ||
      !StillAsRead(basis, path, result.appended,
                   [&all](std::string_view whole) { all.append(whole); })) {
    result.status = RewriteResult::Status::kChanged;
    result.appended.clear();
    return result;
  }
  // A full disk found now leaves the old board whole.
  ReserveSpace(reinterpret_cast<std::intptr_t>(h.Get()), all.size());
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(h.Get(), start, nullptr, FILE_BEGIN)) throw IoError{kDiskWriteError};
  WriteAll(h.Get(), all);
  if (!SetEndOfFile(h.Get()) || !FlushFileBuffers(h.Get())) {
    throw IoError{RunTimeError(GetLastError(), true)};
  }
  if (!h.Close()) throw IoError{kDiskWriteError};
  result.status = RewriteResult::Status::kReplacedInPlace;
  return result;
}

}  // namespace

void ReplaceFile(std::string_view name, std::string_view contents) {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  const std::string target = ReplaceTarget(name, attributes);
  const std::string dir = DirPart(target);
  RemoveStaleTemps(dir);
  TempFile temp(dir);
  FillTemp(temp, attributes, contents);
  PutInPlace(temp, target, attributes != INVALID_FILE_ATTRIBUTES);
}

bool IsReplaceTempName(std::string_view name) {
  return TempNamePid(name) != 0;
}

FileSnapshot::FileSnapshot(FileSnapshot&& other) noexcept {
  *this = std::move(other);
}

FileSnapshot& FileSnapshot::operator=(FileSnapshot&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
    kind_ = other.kind_;
    bytes_ = std::move(other.bytes_);
    steady_ = other.steady_;
    ageMs_ = other.ageMs_;
    handle_ = std::exchange(other.handle_, nullptr);
    device_ = other.device_;
    inode_ = other.inode_;
    path_ = std::move(other.path_);
  }
  return *this;
}

FileSnapshot::~FileSnapshot() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

FileSnapshot TakeSnapshot(std::string_view name) {
  FileSnapshot snap;
  std::optional<std::string> path = ResolvePath(name);
  if (!path) return snap;
  const DWORD attributes = AttributesOf(*path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return snap;
  if (IsDirectory(attributes)) {
    snap.kind_ = FileSnapshot::Kind::kDirectory;
    return snap;
  }
  // A device is never opened: reading one could wait for ever.
  if (IsDeviceName(*path)) {
    snap.kind_ = FileSnapshot::Kind::kOther;
    return snap;
  }
  // Shared for deleting, so that the rewrite can replace the file while we hold it.
  HANDLE h = CreateFileW(WidePath(*path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return snap;  // gone since the look
    throw IoError{RunTimeError(err, false)};
  }
  const std::optional<Identity> id = IdentityOf(h);
  if (GetFileType(h) != FILE_TYPE_DISK || !id) {
    CloseHandle(h);
    snap.kind_ = FileSnapshot::Kind::kOther;
    snap.steady_ = false;
    return snap;
  }
  snap.kind_ = FileSnapshot::Kind::kFile;
  snap.handle_ = h;
  snap.path_ = *path;
  snap.device_ = id->volume;
  snap.inode_ = id->index;
  const Version before = VersionOf(h);
  snap.bytes_ = ReadAllAt(h);
  const Version after = VersionOf(h);
  snap.steady_ = before == after && snap.bytes_.size() == static_cast<std::size_t>(before.size);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  snap.ageMs_ = (TicksOf(now) - before.writeTicks) / 10000;
  return snap;
}

bool OnlyGrowsFor(const FileSnapshot& basis, int ms) {
  if (basis.kind_ != FileSnapshot::Kind::kFile) return false;
  const HANDLE h = static_cast<HANDLE>(basis.handle_);
  const ULONGLONG start = GetTickCount64();
  Version last = VersionOf(h);
  if (last.size < static_cast<std::int64_t>(basis.bytes_.size())) return false;
  for (;;) {
    if (GetTickCount64() - start >= static_cast<ULONGLONG>(ms)) return true;
    Sleep(1);
    const Version seen = VersionOf(h);
    if (seen.size < last.size || (seen.size == last.size && !(seen == last))) return false;
    last = seen;
    if (!SnapshotAccess::Is(basis, IdentityAt(basis.path_))) return false;
  }
}

RewriteResult RewriteIfUnchanged(std::string_view name, const FileSnapshot& basis,
                                 std::string_view contents, const RewriteOptions& options) {
  RewriteResult changed;
  if (basis.kind() == FileSnapshot::Kind::kDirectory) throw IoError{kAccessDenied};
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  const std::string target = ReplaceTarget(name, attributes);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (basis.kind() == FileSnapshot::Kind::kFile &&
      (!exists || !SnapshotAccess::Is(basis, IdentityAt(target)))) {
    return changed;
  }
  const std::string dir = DirPart(target);
  RemoveStaleTemps(dir);
  std::optional<TempFile> temp;
  try {
    temp.emplace(dir);
  } catch (const IoError& error) {
    if (error.code == kAccessDenied && options.inPlaceWhenNoTemporary &&
        basis.kind() == FileSnapshot::Kind::kFile) {
      return RewriteInPlace(target, basis, contents);
    }
    throw;
  }
  FillTemp(*temp, attributes, contents);

  RewriteResult result;
  const HANDLE tempHandle = temp->Get();
  if (!StillAsRead(basis, target, result.appended,
                   [tempHandle](std::string_view whole) { WriteAll(tempHandle, whole); })) {
    return changed;
  }
  // Lines taken over after the first flush are flushed too, before the swap.
  if (!result.appended.empty() && !FlushFileBuffers(tempHandle)) {
    throw IoError{RunTimeError(GetLastError(), true)};
  }
  if (basis.kind() == FileSnapshot::Kind::kMissing) {
    // Only where the name is still free: another program may have made the file meanwhile.
    temp->CloseChecked();
    const BOOL moved = MoveFileExW(WidePath(temp->Path()).c_str(), WidePath(target).c_str(),
                                   MOVEFILE_WRITE_THROUGH);
    if (!moved) {
      const DWORD err = GetLastError();
      if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return changed;
      throw IoError{RunTimeError(err, true)};
    }
    temp->Moved();
  } else {
    PutInPlace(*temp, target, exists);
  }
  // The snapshot's handle still holds the old file: what a writer that had it open adds after
  // the swap is read from there once it holds still.
  if (basis.kind() == FileSnapshot::Kind::kFile) {
    try {
      result.replaced = ReadOnceSettled(SnapshotAccess::Of(basis), options.settleMs);
    } catch (const IoError&) {
      // The new file is in place; only the late lines of the old one could not be read.
    }
  }
  result.status = RewriteResult::Status::kReplaced;
  return result;
}

void AppendToFile(std::string_view name, std::string_view bytes) {
  std::optional<std::string> path = ResolveForWrite(name);
  if (!path) throw IoError{kPathNotFound};
  if (IsDeviceName(*path)) throw IoError{kAccessDenied};
  Handle h(CreateFileW(WidePath(*path).c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.Valid()) throw IoError{RunTimeError(GetLastError(), true)};
  if (GetFileType(h.Get()) != FILE_TYPE_DISK) throw IoError{kAccessDenied};
  WriteAll(h.Get(), bytes);
  if (!FlushFileBuffers(h.Get())) throw IoError{RunTimeError(GetLastError(), true)};
  if (!h.Close()) throw IoError{kDiskWriteError};
}

FileReader::FileReader(std::string_view name)
    : hostPath_(ResolvePath(name).value_or(std::string(name))), handle_(-1) {
  Handle h = OpenIfRegular(name);
  if (!h.Valid()) throw IoError{kFileNotFound};
  handle_ = reinterpret_cast<std::intptr_t>(h.Release());
}

FileReader::~FileReader() {
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

FileStamp FileReader::Stamp() const {
  return StampOfHandle(reinterpret_cast<HANDLE>(handle_));
}

FileStamp FileReader::StampOfPath() const {
  return StampOfHost(hostPath_);
}

std::size_t FileReader::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
  std::size_t got = 0;
  while (got < size) {
    const std::uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), into + got, want, &n, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      throw IoError{kDiskReadError};
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace inkpeek::host
