#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "host/file_lock.h"
#include "host/files.h"
#include "host/io_error.h"
#include "host/windows/wide.h"

namespace inkpeek::host {
namespace {

// The byte locked: far past the end of any board. Windows' locks keep every other handle from
// the bytes they cover, so a lock on the board's own bytes would stop the game reading it.
constexpr DWORD kLockedByteHigh = 0x40000000u;  // 2^62

using SteadyClock = std::chrono::steady_clock;

enum class Try { kTaken, kHeld, kUnsupported };

Try TryLock(HANDLE h) {
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = kLockedByteHigh;
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return Try::kTaken;
  }
  const DWORD err = GetLastError();
  if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return Try::kHeld;
  return Try::kUnsupported;
}

bool SameFile(const FileStamp& a, const FileStamp& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

FileStamp StampOfHandle(HANDLE h) {
  FileStamp stamp;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return stamp;
  stamp.exists = true;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return stamp;
}

}  // namespace

FileLock::~FileLock() {
  Release();
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

bool FileLock::held() const {
  return handle_ != -1;
}

void FileLock::Release() {
  // The lock goes with the handle.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, -1)));
}

bool FileLock::StillNamedBy(std::string_view name) const {
  if (handle_ == -1) return false;
  return SameFile(StampOfHandle(reinterpret_cast<HANDLE>(handle_)), StampOf(name));
}

LockStatus LockFile(std::string_view name, std::chrono::milliseconds patience, FileLock& lock) {
  lock.Release();
  const SteadyClock::time_point deadline = SteadyClock::now() + patience;
  DWORD pauseMs = 1;
  for (;;) {
    // A device (CON, NUL) is never opened.
    if (KindOf(name) != FileKind::kRegular) return LockStatus::kNoFile;
    const std::optional<std::string> path = ResolvePath(name);
    if (!path) return LockStatus::kNoFile;
    // Shared with everyone for everything, the replace of the board included.
    const HANDLE h = CreateFileW(windows::WidePath(*path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND) continue;  // gone since the look
      throw IoError{windows::RunTimeError(err, true)};
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
      CloseHandle(h);
      return LockStatus::kNoFile;
    }
    Try got = TryLock(h);
    while (got == Try::kHeld && SteadyClock::now() < deadline) {
      Sleep(pauseMs);
      pauseMs = std::min<DWORD>(pauseMs * 2, 8);
      got = TryLock(h);
    }
    if (got != Try::kTaken) {
      CloseHandle(h);
      return got == Try::kHeld ? LockStatus::kTimedOut : LockStatus::kNotLockable;
    }
    lock.handle_ = reinterpret_cast<std::intptr_t>(h);
    // The one who held it may have put a new board in its place: that one is locked instead.
    if (lock.StillNamedBy(name)) return LockStatus::kLocked;
    lock.Release();
    if (SteadyClock::now() >= deadline) return LockStatus::kTimedOut;
  }
}

}  // namespace inkpeek::host
