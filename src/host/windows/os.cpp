// The Windows side of host/os.h: names through the system's own case-insensitive lookup,
// handles shared with every other program, and the devices every directory holds.
#include "host/os.h"

#include <windows.h>
// Ours is host::ReplaceFile; the system's is ReplaceFileW, called by that name.
#undef ReplaceFile

#include <algorithm>

#include "host/dos_names.h"
#include "host/windows/wide.h"

namespace inkpeek::host {
namespace {

using windows::DirPart;
using windows::FullPath;
using windows::LastPart;
using windows::Narrow;
using windows::NormalName;
using windows::RunTimeError;
using windows::WidePath;

// Every handle shares the file with everyone, the game included: the game may append to its
// log or rewrite a board while we read it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE H(const os::File& file) {
  return reinterpret_cast<HANDLE>(file.Get());
}

os::File Own(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? os::File() : os::File(reinterpret_cast<std::intptr_t>(h));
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

// 100-nanosecond ticks since 1601 to nanoseconds and seconds since 1970.
constexpr std::int64_t kTicksTo1970 = 116444736000000000LL;
std::int64_t TicksOf(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
}
std::int64_t NsOfTicks(std::int64_t ticks) {
  return (ticks - kTicksTo1970) * 100;
}

// The directory part of `path` as it must exist for a file to be made or found in it.
std::optional<std::string> ExistingDirOf(const std::string& path) {
  const std::string dir = DirPart(path);
  if (dir.empty()) return dir;
  if (!IsDirectory(AttributesOf(dir))) return std::nullopt;
  return dir;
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

// Identity and change time from an open handle.
void AddHandleInfo(HANDLE h, os::Info& info) {
  BY_HANDLE_FILE_INFORMATION by{};
  if (GetFileInformationByHandle(h, &by)) {
    info.device = by.dwVolumeSerialNumber;
    info.inode = (static_cast<std::uint64_t>(by.nFileIndexHigh) << 32) | by.nFileIndexLow;
  }
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    info.changeNs = NsOfTicks(basic.ChangeTime.QuadPart);
  }
}

// Errors after which a replace is worth trying again: another program has the file open
// without sharing its deletion, or a scanner looks at it for a moment.
bool MayPass(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
         err == ERROR_ACCESS_DENIED || err == ERROR_UNABLE_TO_REMOVE_REPLACED ||
         err == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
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

namespace os {

bool File::CloseHandle(std::intptr_t handle) {
  return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

Info InfoAt(const std::string& path) {
  Info info;
  // A device is never opened: reading one could wait for ever.
  if (IsDeviceName(path)) {
    info.kind = Kind::kOther;
    return info;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return info;
  info.kind = IsDirectory(data.dwFileAttributes) ? Kind::kDirectory : Kind::kRegular;
  info.size = info.kind == Kind::kDirectory ? 0 : SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
  info.mtimeNs = NsOfTicks(TicksOf(data.ftLastWriteTime));
  info.changeNs = info.mtimeNs;
  info.attributes = data.dwFileAttributes;
  // Attributes only: a file the game holds open without sharing can still be looked at.
  const File look = Own(CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (look.Valid()) AddHandleInfo(H(look), info);
  return info;
}

Info InfoOf(const File& file) {
  Info info;
  const HANDLE h = H(file);
  if (GetFileType(h) != FILE_TYPE_DISK) {
    info.kind = Kind::kOther;
    return info;
  }
  BY_HANDLE_FILE_INFORMATION by{};
  if (!GetFileInformationByHandle(h, &by)) return info;
  info.kind = IsDirectory(by.dwFileAttributes) ? Kind::kDirectory : Kind::kRegular;
  info.size = SizeOf(by.nFileSizeHigh, by.nFileSizeLow);
  info.mtimeNs = NsOfTicks(TicksOf(by.ftLastWriteTime));
  info.changeNs = info.mtimeNs;
  info.attributes = by.dwFileAttributes;
  AddHandleInfo(h, info);
  return info;
}

File Open(const std::string& path, Access access, OpenFailure* why) {
  DWORD rights = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = 0;
  switch (access) {
    case Access::kLook:
      rights = FILE_READ_ATTRIBUTES;
      break;
    case Access::kRead:
      break;
    case Access::kReadNoLink:
      flags = FILE_FLAG_OPEN_REPARSE_POINT;
      break;
    case Access::kWrite:
      rights = GENERIC_WRITE;
      break;
    case Access::kLock:  // a lock of bytes wants no more than reading
      break;
    case Access::kAppend:
      rights = FILE_APPEND_DATA;
      disposition = OPEN_ALWAYS;
      flags = FILE_ATTRIBUTE_NORMAL;
      if (IsDeviceName(path)) {
        if (why != nullptr) *why = {kAccessDenied, false};
        return {};
      }
      break;
  }
  File file = Own(
      CreateFileW(WidePath(path).c_str(), rights, kShareAll, nullptr, disposition, flags, nullptr));
  if (!file.Valid() && why != nullptr) {
    const DWORD err = GetLastError();
    const bool writing =
        access == Access::kWrite || access == Access::kAppend || access == Access::kLock;
    why->code = RunTimeError(err, writing);
    why->gone = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  }
  return file;
}

std::size_t ReadAt(const File& file, std::uint64_t offset, char* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(H(file), into + got, want, &n, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      throw IoError{kDiskReadError};
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

void Write(const File& file, std::string_view data, std::optional<std::uint64_t> offset) {
  while (!data.empty()) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    OVERLAPPED where{};
    if (offset) {
      where.Offset = static_cast<DWORD>(*offset & 0xFFFFFFFFu);
      where.OffsetHigh = static_cast<DWORD>(*offset >> 32);
    }
    DWORD n = 0;
    if (!WriteFile(H(file), data.data(), ask, &n, offset ? &where : nullptr)) {
      throw IoError{RunTimeError(GetLastError(), true)};
    }
    if (n == 0) throw IoError{kDiskWriteError};
    data.remove_prefix(n);
    if (offset) *offset += n;
  }
}

void Truncate(const File& file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(H(file), FileEndOfFileInfo, &end, sizeof end)) {
    throw IoError{RunTimeError(GetLastError(), true)};
  }
}

void Sync(const File& file) {
  if (!FlushFileBuffers(H(file))) throw IoError{RunTimeError(GetLastError(), true)};
}

File CreateTemp(const std::string& dir, std::string_view prefix, std::string& path) {
  static constexpr char kLetters[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static unsigned long long counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long mix =
        (GetTickCount64() << 16) ^ (++counter * 0x9E3779B97F4A7C15ull) ^ GetCurrentThreadId();
    std::string suffix;
    for (int i = 0; i < 6; ++i, mix /= 62) suffix += kLetters[mix % 62];
    path = Join(dir, std::string(prefix) + std::to_string(GetCurrentProcessId()) + "." + suffix);
    // Not shared: while it is open no sweep can delete it.
    File file = Own(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) return file;
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
      throw IoError{RunTimeError(err, true)};
    }
  }
  throw IoError{kDiskWriteError};
}

// Flushed first: the attributes (hidden, system, archive) are set last, as a write would change
// them. ReplaceFileW keeps them itself on Windows; Wine's does not.
void FinishTemp(const File& temp, const std::optional<Info>& old) {
  Sync(temp);
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (old && (old->attributes & kKept) != 0) {
    FILE_BASIC_INFO info{};
    if (GetFileInformationByHandleEx(H(temp), FileBasicInfo, &info, sizeof info)) {
      info.FileAttributes = old->attributes & kKept;
      SetFileInformationByHandle(H(temp), FileBasicInfo, &info, sizeof info);
    }
  }
}

// An existing file is replaced with ReplaceFileW, which keeps its attributes and security; a
// new one is moved into place. Without a backup name both leave the old file whole when they
// fail.
Moved Rename(const std::string& from, const std::string& to, bool replacing) {
  // Whole paths: Wine's ReplaceFileW fails on names relative to the working directory.
  const auto whole = [](const std::string& path) {
    const std::wstring wide = WidePath(path);
    const std::wstring full = FullPath(wide);
    return full.empty() ? wide : full;
  };
  const std::wstring source = whole(from);
  const std::wstring target = whole(to);
  const BOOL ok =
      replacing ? ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                               nullptr, nullptr)
                : MoveFileExW(source.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (ok) return Moved::kDone;
  const DWORD err = GetLastError();
  if (MayPass(err)) return Moved::kBusy;
  throw IoError{RunTimeError(err, true)};
}

Moved RenameNoReplace(const std::string& from, const std::string& to) {
  if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return Moved::kDone;
  }
  const DWORD err = GetLastError();
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return Moved::kTaken;
  throw IoError{RunTimeError(err, true)};
}

bool Exchange(const std::string& /*a*/, const std::string& /*b*/) {
  return false;
}

bool NameFree(const std::string& path) {
  return AttributesOf(path) == INVALID_FILE_ATTRIBUTES;
}

void Remove(const std::string& path) {
  DeleteFileW(WidePath(path).c_str());
}

// A temporary file still being written is held without sharing, so the delete fails on it.
void RemoveUnlessHeld(const std::string& path) {
  Remove(path);
}

// The moves are made with write-through: nothing is left to flush.
void SyncDirectory(const std::string& /*dir*/) {}

// The replace names the new file as it is asked to: the existing file's own spelling is asked
// for, so that "bar.txt" stays "bar.txt" whatever case the game's name has.
std::string FileBehindLinks(const std::string& path) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileExW(WidePath(path).c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return path;
  FindClose(find);
  const std::string onDisk = Narrow(found.cFileName);
  return EqualsNoCase(onDisk, LastPart(path)) ? Join(DirPart(path), onDisk) : path;
}

bool WriteForbidden(const std::string& /*path*/, const Info& info) {
  return (info.attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool ReadDirectory(const std::string& dir, std::vector<Entry>& out) {
  if (!IsDirectory(AttributesOf(dir.empty() ? "." : dir))) return false;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileExW(WidePath(Join(dir, "*")).c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    Entry entry;
    entry.name = Narrow(found.cFileName);
    entry.kind = IsDirectory(found.dwFileAttributes) ? Kind::kDirectory : Kind::kRegular;
    entry.size =
        entry.kind == Kind::kDirectory ? 0 : SizeOf(found.nFileSizeHigh, found.nFileSizeLow);
    const std::int64_t written = NsOfTicks(TicksOf(found.ftLastWriteTime));
    entry.mtime = static_cast<std::time_t>(written / 1000000000);
    entry.changeNs = written;
    out.push_back(std::move(entry));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return true;
}

// The root of a drive or a share has no "..": its parent is itself.
bool IsRoot(const std::string& dir) {
  const std::wstring wide = WidePath(dir.empty() ? "." : dir);
  wchar_t full[MAX_PATH * 2];
  const DWORD fullSize = GetFullPathNameW(wide.c_str(), MAX_PATH * 2, full, nullptr);
  wchar_t parent[MAX_PATH * 2];
  const std::wstring up = std::wstring(full, fullSize) + L"\\..";
  const DWORD parentSize = GetFullPathNameW(up.c_str(), MAX_PATH * 2, parent, nullptr);
  auto strip = [](std::wstring s) {
    while (s.size() > 3 && s.back() == L'\\') s.pop_back();
    return s;
  };
  return fullSize > 0 && parentSize > 0 &&
         CompareStringOrdinal(strip(std::wstring(full, fullSize)).c_str(), -1,
                              strip(std::wstring(parent, parentSize)).c_str(), -1,
                              TRUE) == CSTR_EQUAL;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out = dir;
  if (out.back() != '\\' && !(out.size() == 2 && out[1] == ':')) out += '\\';
  out.append(name);
  return out;
}

std::string DirOf(const std::string& path) {
  return DirPart(path);
}

std::optional<Parent> ResolveParent(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string path = NormalName(name);
  if (path.empty()) return std::nullopt;
  std::optional<std::string> dir = ExistingDirOf(path);
  if (!dir || HasWildcard(*dir)) return std::nullopt;
  return Parent{std::move(*dir), LastPart(path)};
}

// Windows' locks keep every other handle from the bytes they cover, so a lock on the board's own
// bytes would stop the game reading it: the byte locked is at 2^62.
Locked TryLock(const File& file) {
  constexpr DWORD kLockedByteHigh = 0x40000000u;
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = kLockedByteHigh;
  if (LockFileEx(H(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return Locked::kTaken;
  }
  const DWORD err = GetLastError();
  if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return Locked::kHeld;
  return Locked::kUnsupported;
}

bool ProcessAlive(std::uint64_t pid) {
  if (pid > 0xFFFFFFFFu) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return alive;
}

}  // namespace os
}  // namespace inkpeek::host
