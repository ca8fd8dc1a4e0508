#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "host/file_lock.h"
#include "host/files.h"
#include "host/io_error.h"

namespace inkpeek::host {
namespace {

// The byte locked: far past the end of any board, where a lock keeps no one from its bytes.
constexpr off_t kLockedByte = off_t{1} << 62;

using SteadyClock = std::chrono::steady_clock;

enum class Try { kTaken, kHeld, kUnsupported };

// A lock of the open file description, not of the process: closing another descriptor of the
// same file (a read of the board) does not drop it, and two of our threads would not share it.
Try TryLock(int fd) {
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockedByte;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return Try::kTaken;
#else
  // Where the system has no such locks, flock's are of the open file too.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Try::kTaken;
#endif
  if (errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK || errno == EINTR) {
    return Try::kHeld;
  }
  return Try::kUnsupported;  // ENOLCK, EINVAL, EOPNOTSUPP: no locks on this file system
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int WriteOpenError(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kAccessDenied;
    default:
      return kDiskWriteError;
  }
}

void Pause(int ms) {
  struct timespec wait {
    0, static_cast<long>(ms) * 1000000
  };
  nanosleep(&wait, nullptr);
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
  return handle_ >= 0;
}

void FileLock::Release() {
  // The lock goes with the last descriptor of its open file.
  if (handle_ >= 0) close(static_cast<int>(std::exchange(handle_, -1)));
}

bool FileLock::StillNamedBy(std::string_view name) const {
  if (handle_ < 0) return false;
  const std::optional<std::string> path = ResolvePath(name);
  struct stat mine {};
  struct stat named {};
  return path && fstat(static_cast<int>(handle_), &mine) == 0 && stat(path->c_str(), &named) == 0 &&
         SameFile(mine, named);
}

LockStatus LockFile(std::string_view name, std::chrono::milliseconds patience, FileLock& lock) {
  lock.Release();
  const SteadyClock::time_point deadline = SteadyClock::now() + patience;
  int pauseMs = 1;
  for (;;) {
    const std::optional<std::string> path = ResolvePath(name);
    struct stat st {};
    // Looked at before the open: a FIFO or a device is never opened.
    if (!path || stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return LockStatus::kNoFile;
    int fd;
    do {
      fd = open(path->c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // gone since the look
      throw IoError{WriteOpenError(errno)};
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return LockStatus::kNoFile;
    }
    // Another of our processes may hold it: tried again until it lets go or the patience ends.
    Try got = TryLock(fd);
    while (got == Try::kHeld && SteadyClock::now() < deadline) {
      Pause(pauseMs);
      pauseMs = std::min(pauseMs * 2, 8);
      got = TryLock(fd);
    }
    if (got != Try::kTaken) {
      close(fd);
      return got == Try::kHeld ? LockStatus::kTimedOut : LockStatus::kNotLockable;
    }
    lock.handle_ = fd;
    // The one who held it may have put a new board in its place: that one is locked instead.
    if (lock.StillNamedBy(name)) return LockStatus::kLocked;
    lock.Release();
    if (SteadyClock::now() >= deadline) return LockStatus::kTimedOut;
  }
}

}  // namespace inkpeek::host
