#pragma once
// A lock between this program's own processes on one file, so that their rewrites of a board
// come one after another. It is a lock on a byte far past any board's end (the game reads and
// writes its files as ever and takes no lock), which the system takes back when the process
// ends however it ends, and which NFS and SMB mounts pass on to the server. No file is made
// for it.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "host/clock.h"
#include "host/open_file.h"

namespace inkpeek::host {

enum class LockStatus {
  kLocked,       // held, on the file the name names now
  kNoFile,       // no regular file there (missing, a directory, a FIFO, a device): none taken
  kNotLockable,  // the file system takes no locks: none taken
  kTimedOut,     // another of our processes held it for the whole of the patience
};

class FileLock;
LockStatus LockFile(std::string_view name, std::chrono::milliseconds patience, FileLock& lock,
                    Clock& clock);

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept = default;
  FileLock& operator=(FileLock&& other) noexcept = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return file_.Valid(); }
  // `name` still names the file that is locked, not one put in its place since.
  bool StillNamedBy(std::string_view name) const;
  void Release();

 private:
  friend LockStatus LockFile(std::string_view, std::chrono::milliseconds, FileLock&, Clock&);
  os::File file_;  // the locked file; the lock goes with it
};

// Takes the lock of the regular file `name` names, waiting while another process holds it for
// at most `patience`. When the name comes to name another file meanwhile (a rewrite put a new
// board in place), the new one is locked instead. A file that cannot be opened for writing
// throws IoError (5 when denied) as a rewrite of it would. The waits are `clock`'s.
LockStatus LockFile(std::string_view name, std::chrono::milliseconds patience, FileLock& lock,
                    Clock& clock = SystemClock());

}  // namespace inkpeek::host
