// The lock between our own processes, once for every host, over the primitives of host/os.h.
#include "host/file_lock.h"

#include <algorithm>
#include <optional>
#include <string>

#include "host/files.h"
#include "host/io_error.h"
#include "host/os.h"

namespace inkpeek::host {

void FileLock::Release() {
  file_.Close();
}

bool FileLock::StillNamedBy(std::string_view name) const {
  if (!file_.Valid()) return false;
  const std::optional<std::string> path = ResolvePath(name);
  if (!path) return false;
  const os::Info mine = os::InfoOf(file_);
  const os::Info named = os::InfoAt(*path);
  return mine.kind != os::Kind::kMissing && named.kind != os::Kind::kMissing &&
         mine.device == named.device && mine.inode == named.inode;
}

LockStatus LockFile(std::string_view name, std::chrono::milliseconds patience, FileLock& lock,
                    Clock& clock) {
  lock.Release();
  const std::int64_t deadline =
      clock.Microseconds() +
      std::chrono::duration_cast<std::chrono::microseconds>(patience).count();
  std::int64_t pauseUs = 1000;
  for (;;) {
    const std::optional<std::string> path = ResolvePath(name);
    // Looked at before the open: a FIFO or a device is never opened.
    if (!path || os::InfoAt(*path).kind != os::Kind::kRegular) return LockStatus::kNoFile;
    os::OpenFailure why;
    os::File file = os::Open(*path, os::Access::kLock, &why);
    if (!file.Valid()) {
      if (why.gone) continue;  // gone since the look
      throw IoError{why.code};
    }
    if (os::InfoOf(file).kind != os::Kind::kRegular) return LockStatus::kNoFile;
    // Another of our processes may hold it: tried again until it lets go or the patience ends.
    os::Locked got = os::TryLock(file);
    while (got == os::Locked::kHeld && clock.Microseconds() < deadline) {
      clock.Pause(pauseUs);
      pauseUs = std::min<std::int64_t>(pauseUs * 2, 8000);
      got = os::TryLock(file);
    }
    if (got != os::Locked::kTaken) {
      return got == os::Locked::kHeld ? LockStatus::kTimedOut : LockStatus::kNotLockable;
    }
    lock.file_ = std::move(file);
    // The one who held it may have put a new board in its place: that one is locked instead.
    if (lock.StillNamedBy(name)) return LockStatus::kLocked;
    lock.Release();
    if (clock.Microseconds() >= deadline) return LockStatus::kTimedOut;
  }
}

}  // namespace inkpeek::host
