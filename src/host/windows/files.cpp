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

FileStamp StampOfHost(const std::string& path) {
  FileStamp stamp;
  // Attributes only: a file the game holds open without sharing can still be looked at.
  Handle h(CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.Valid() || !GetFileInformationByHandle(h.Get(), &info)) return stamp;
  stamp.exists = true;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = SizeOf(info.nFileSizeHigh, info.nFileSizeLow);
  stamp.mtimeNs = (TicksOf(info.ftLastWriteTime) - kTicksTo1970) * 100;
  return stamp;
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

// The temporary file of one ReplaceFile call: removed unless it was moved into place. Named
// like the POSIX one, beside the file it replaces.
class TempFile {
 public:
  explicit TempFile(const std::string& dir) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char suffix[32];
      std::snprintf(
          suffix, sizeof suffix, ".inkpeek.%06lx",
          static_cast<unsigned long>(
              (GetCurrentProcessId() * 7919u + GetTickCount() + ++counter * 104729u) & 0xFFFFFFu));
      path_ = Join(dir, suffix);
      HANDLE h = CreateFileW(WidePath(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        handle_ = h;
        return;
      }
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

}  // namespace

std::optional<std::string> ResolvePath(std::string_view name) {
  if (name.empty()) return std::nullopt;
  bool trailing = false;
  std::string path = NormalName(name, &trailing);
  if (HasWildcard(path)) return std::nullopt;
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if (trailing && !IsDirectory(attributes)) return std::nullopt;
  return path;
}

std::optional<std::string> ResolveForWrite(std::string_view name) {
  if (name.empty()) return std::nullopt;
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
    if (entryName.empty() || entryName == ".") continue;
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

FileStamp StampOf(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  return path ? StampOfHost(*path) : FileStamp{};
}

bool ReplaceFile(std::string_view name, std::string_view contents, const FileStamp* expected) {
  std::optional<std::string> target = ResolveForWrite(name);
  if (!target) throw IoError{kPathNotFound};

  const DWORD attributes = AttributesOf(*target);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (IsDirectory(attributes)) throw IoError{kAccessDenied};
  // A read-only file is not rewritten, even though its directory would allow the replace.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) throw IoError{kAccessDenied};

  TempFile temp(DirPart(*target));
  WriteAll(temp.Get(), contents);
  if (!FlushFileBuffers(temp.Get())) throw IoError{RunTimeError(GetLastError(), true)};
  temp.CloseChecked();
  // The old file's attributes (hidden, system, archive), as its mode is kept on POSIX.
  // ReplaceFileW keeps them itself on Windows; Wine's does not.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (exists && (attributes & kKept) != 0) {
    SetFileAttributesW(WidePath(temp.Path()).c_str(), attributes & kKept);
  }

  DWORD waitMs = kReplaceFirstWaitMs;
  for (int attempt = 1;; ++attempt) {
    if (expected != nullptr && !(StampOfHost(*target) == *expected)) return false;
    DWORD err = 0;
    if (MoveIntoPlace(temp.Path(), *target, exists, err)) break;
    if (!MayPass(err)) throw IoError{RunTimeError(err, true)};
    if (attempt == kReplaceTries) throw IoError{kAccessDenied};
    Sleep(waitMs);
    waitMs *= 2;
  }
  temp.Moved();
  return true;
}

}  // namespace inkpeek::host
