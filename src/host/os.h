#pragma once
// The few things each system does its own way, under the file and process code written once in
// host/: a file's identity and stamp, reads and writes at an offset, syncs, renames, listings,
// locks and program starts. Implemented in host/posix/ and host/windows/; host code only.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "host/open_file.h"

namespace inkpeek::host::os {

enum class Kind { kMissing, kRegular, kDirectory, kOther };

// One look at a file. `device` and `inode` identify it while it exists; size and times tell
// one version of it from another.
struct Info {
  Kind kind = Kind::kMissing;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;        // -1: the system gives none (a console, a pipe's end)
  std::int64_t mtimeNs = 0;      // last written, since 1970
  std::int64_t changeNs = 0;     // last changed in any way (bytes, name, attributes)
  std::uint32_t attributes = 0;  // the mode bits or the file attributes, kept by a replace
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// What the name leads to, links followed; nothing is opened that could have effects of its own
// (a FIFO, a device).
Info InfoAt(const std::string& path);
// The open file as it is now.
Info InfoOf(const File& file);

enum class Access {
  kLook,        // its size and stamp only; never blocks
  kRead,        // reading, never blocking on a pipe; shared with every other program
  kReadNoLink,  // as kRead, but not through a link at the name
  kWrite,       // writing over an existing file in place
  kAppend,      // adding at the end, made when missing; a device is refused
  kLock,        // as the host's locks want it (for writing on POSIX); shared with every other
                // program, a replace of the file included
};

// Why an open failed: the run-time error number and whether nothing is at the name (the file
// or a directory on the way missing).
struct OpenFailure {
  int code = 0;
  bool gone = false;
};

// Opens `path`; an invalid File and `why` when it cannot.
File Open(const std::string& path, Access access, OpenFailure* why = nullptr);

// Up to `size` bytes from `offset`; fewer only at the end. Throws IoError (100).
std::size_t ReadAt(const File& file, std::uint64_t offset, char* into, std::size_t size);
// All of `data` at the file's position, or at `offset` when one is given. Throws IoError.
void Write(const File& file, std::string_view data, std::optional<std::uint64_t> offset = {});
void Truncate(const File& file, std::uint64_t size);  // throws IoError
void Sync(const File& file);                          // throws IoError

// A new temporary file in `dir` named `prefix` + "<pid>.<six letters or digits>", open for
// writing and held (locked, or not shared) for as long as it is open, so that another run's
// sweep passes over it. Throws IoError.
File CreateTemp(const std::string& dir, std::string_view prefix, std::string& path);
// Makes the written temporary file last (synced) with what the replaced one had (mode and
// owner, or attributes), or the defaults of a new file when `old` is nothing. Throws IoError.
void FinishTemp(const File& temp, const std::optional<Info>& old);

// Renames `from` over `to`, which exists when `replacing`. kBusy: another program holds `to`
// in a way that keeps it from being replaced at the moment. Throws IoError otherwise.
enum class Moved { kDone, kBusy, kTaken };
Moved Rename(const std::string& from, const std::string& to, bool replacing);
// Renames `from` to `to` unless a file has that name (kTaken). Throws IoError.
Moved RenameNoReplace(const std::string& from, const std::string& to);
// Swaps two names in one step; false where the host cannot. Throws IoError.
bool Exchange(const std::string& a, const std::string& b);
// Nothing has the name, not even a dangling link.
bool NameFree(const std::string& path);
// Removes a name; what cannot be removed stays.
void Remove(const std::string& path);
// Removes the regular file `path` (not through a link) unless a process still holds it open as
// CreateTemp holds its file.
void RemoveUnlessHeld(const std::string& path);
// Makes a rename in `dir` last. Throws IoError (101) on an I/O error.
void SyncDirectory(const std::string& dir);

// Where a replace writes: through a link, the file it leads to; the existing file's own
// spelling of its name where the system finds names in any case. Throws IoError.
std::string FileBehindLinks(const std::string& path);
// The file may not be written to by us, though its directory may allow a replace.
bool WriteForbidden(const std::string& path, const Info& info);

struct Entry {
  std::string name;            // as on disk
  Kind kind = Kind::kMissing;  // links followed; kMissing: it could not be looked at
  bool link = false;           // the name is a link (whatever it leads to)
  std::int64_t size = 0;
  std::time_t mtime = 0;  // seconds since 1970
  std::int64_t changeNs = 0;
};
// Every entry of the host directory `dir` ("" the working directory), "." and ".." among them
// where the file system lists them. False when it cannot be read.
bool ReadDirectory(const std::string& dir, std::vector<Entry>& out);
// `dir` is the root of its file system (its parent is itself).
bool IsRoot(const std::string& dir);

// A name in a host directory ("" the working directory), the directory of a host path.
std::string Join(const std::string& dir, std::string_view name);
std::string DirOf(const std::string& path);
// The DOS name's directory part as an existing host directory, and its last component; nothing
// when that directory is not there.
struct Parent {
  std::string dir;
  std::string last;
};
std::optional<Parent> ResolveParent(std::string_view name);

// A lock between our own processes on a byte far past the end of any board, where it keeps no
// one from the file's bytes: taken at once, held by another open of the file, or not offered
// by the file system. It goes when the file is closed.
enum class Locked { kTaken, kHeld, kUnsupported };
Locked TryLock(const File& file);

bool ProcessAlive(std::uint64_t pid);

// Starts `command` (not empty) and waits for it: the DOS-style code of RunCommand.
int StartAndWait(const std::vector<std::string>& command);

}  // namespace inkpeek::host::os
