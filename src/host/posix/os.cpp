// The POSIX side of host/os.h, and the DOS name resolver a case-sensitive file system needs.
#include "host/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos_names.h"

namespace inkpeek::host {
namespace {

// `base` is "" for the working directory, "/" for the root, else a directory path.
std::string JoinPath(const std::string& base, std::string_view part) {
  if (base.empty()) return std::string(part);
  std::string out = base;
  if (out.back() != '/') out.push_back('/');
  out.append(part);
  return out;
}

const char* DirForOpen(const std::string& base) {
  return base.empty() ? "." : base.c_str();
}

// The first entry of `dir` in byte order, other than `part` itself, whose name equals `part`
// ignoring ASCII case.
std::optional<std::string> FindNoCase(const std::string& dir, std::string_view part) {
  DIR* d = opendir(DirForOpen(dir));
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == part || !EqualsNoCase(entry, part)) continue;
    if (!best || entry < std::string_view(*best)) best = std::string(entry);
  }
  closedir(d);
  return best;
}

// Looks one component up in `base`: as written, else its first case-insensitive match.
// Returns the host path of the entry and whether it exists (stat follows links).
std::optional<std::string> LookUp(const std::string& base, std::string_view part, struct stat* st) {
  std::string exact = JoinPath(base, part);
  if (stat(exact.c_str(), st) == 0) return exact;
  if (errno != ENOENT) return std::nullopt;
  std::optional<std::string> other = FindNoCase(base, part);
  if (!other) return std::nullopt;
  std::string path = JoinPath(base, *other);
  if (stat(path.c_str(), st) != 0) return std::nullopt;
  return path;
}

// Resolves `count` leading components of `split`; every one must be a directory except,
// when `lastMayBeFile`, the last.
std::optional<std::string> ResolveParts(const SplitName& split, std::size_t count,
                                        bool lastMayBeFile, struct stat* lastStat) {
  std::string cur = split.absolute ? "/" : "";
  struct stat st {};
  if (count == 0) {
    if (stat(DirForOpen(cur), &st) != 0) return std::nullopt;
    if (lastStat != nullptr) *lastStat = st;
    return cur;
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<std::string> next = LookUp(cur, split.parts[i], &st);
    if (!next) return std::nullopt;
    bool last = i + 1 == count;
    if (!S_ISDIR(st.st_mode) && !(last && lastMayBeFile)) return std::nullopt;
    cur = std::move(*next);
  }
  if (lastStat != nullptr) *lastStat = st;
  return cur;
}

// The directory part of `split` (all but its last component) resolved; "" is the working
// directory.
std::optional<std::string> ResolveDirPart(const SplitName& split) {
  if (split.parts.empty()) return std::nullopt;
  return ResolveParts(split, split.parts.size() - 1, false, nullptr);
}

// A NUL byte would end the name early on its way to the system, which would then look up
// another file: such a name names nothing.
bool HostCanHold(std::string_view name) {
  return name.find('\0') == std::string_view::npos;
}

// The run-time error number of an errno, as the Windows side has its own: a missing file is
// "path not found" when it was to be written.
int RunTimeError(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return writing ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kAccessDenied;
    default:  // EIO, ENOSPC, EFBIG, EDQUOT and the rest
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

int OpenErrorCode(int err) {
  return RunTimeError(err, false);
}

int WriteErrorCode(int err) {
  return RunTimeError(err, true);
}

int Fd(const os::File& file) {
  return static_cast<int>(file.Get());
}

std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

os::Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return os::Kind::kRegular;
  if (S_ISDIR(mode)) return os::Kind::kDirectory;
  return os::Kind::kOther;
}

os::Info InfoOfStat(const struct stat& st) {
  os::Info info;
  info.kind = KindOfMode(st.st_mode);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.size = static_cast<std::int64_t>(st.st_size);
  info.mtimeNs = Nanoseconds(st.st_mtim);
  info.changeNs = Nanoseconds(st.st_ctim);
  info.attributes = static_cast<std::uint32_t>(st.st_mode);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  return info;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file system without directory sync or a file without sync (EINVAL) has nothing to flush.
void SyncFd(int fd) {
  if (fsync(fd) != 0 && errno != EINVAL) throw IoError{WriteErrorCode(errno)};
}

}  // namespace

std::optional<std::string> ResolvePath(std::string_view name) {
  if (name.empty() || !HostCanHold(name)) return std::nullopt;
  SplitName split = Split(name);
  struct stat st {};
  std::optional<std::string> path = ResolveParts(split, split.parts.size(), true, &st);
  if (path && split.trailingSeparator && !S_ISDIR(st.st_mode)) return std::nullopt;
  return path;
}

std::optional<std::string> ResolveForWrite(std::string_view name) {
  if (!HostCanHold(name)) return std::nullopt;
  SplitName split = Split(name);
  std::optional<std::string> dir = ResolveDirPart(split);
  if (!dir) return std::nullopt;
  std::string_view last = split.parts.back();
  std::string exact = JoinPath(*dir, last);
  struct stat st {};
  if (lstat(exact.c_str(), &st) == 0) return exact;
  std::optional<std::string> other = FindNoCase(*dir, last);
  return other ? JoinPath(*dir, *other) : exact;
}

bool ChangeDirectory(const std::string& dir, std::string& reason) {
  if (chdir(dir.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

namespace os {

bool File::CloseHandle(std::intptr_t handle) {
  return close(static_cast<int>(handle)) == 0 || errno == EINTR;
}

Info InfoAt(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? InfoOfStat(st) : Info{};
}

Info InfoOf(const File& file) {
  struct stat st {};
  return fstat(Fd(file), &st) == 0 ? InfoOfStat(st) : Info{};
}

File Open(const std::string& path, Access access, OpenFailure* why) {
  // Non-blocking, so that a pipe given as a name cannot hang the open.
  int flags = O_NONBLOCK | O_CLOEXEC;
  switch (access) {
    case Access::kLook:
    case Access::kRead:
      flags |= O_RDONLY;
      break;
    case Access::kReadNoLink:
      flags |= O_RDONLY | O_NOFOLLOW;
      break;
    case Access::kWrite:
    case Access::kLock:  // a write lock wants a descriptor open for writing
      flags |= O_WRONLY;
      break;
    case Access::kAppend:
      flags |= O_WRONLY | O_APPEND | O_CREAT;
      break;
  }
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return File(fd);
  if (why != nullptr) {
    const bool writing =
        access == Access::kWrite || access == Access::kAppend || access == Access::kLock;
    why->code = writing ? WriteErrorCode(errno) : OpenErrorCode(errno);
    why->gone = errno == ENOENT || errno == ENOTDIR;
  }
  return {};
}

std::size_t ReadAt(const File& file, std::uint64_t offset, char* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(Fd(file), into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError{kDiskReadError};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void Write(const File& file, std::string_view data, std::optional<std::uint64_t> offset) {
  while (!data.empty()) {
    const ssize_t n = offset
                          ? pwrite(Fd(file), data.data(), data.size(), static_cast<off_t>(*offset))
                          : write(Fd(file), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError{WriteErrorCode(errno)};
    }
    if (n == 0) throw IoError{kDiskWriteError};
    data.remove_prefix(static_cast<std::size_t>(n));
    if (offset) *offset += static_cast<std::uint64_t>(n);
  }
}

void Truncate(const File& file, std::uint64_t size) {
  if (ftruncate(Fd(file), static_cast<off_t>(size)) != 0) throw IoError{WriteErrorCode(errno)};
}

void Sync(const File& file) {
  SyncFd(Fd(file));
}

File CreateTemp(const std::string& dir, std::string_view prefix, std::string& path) {
  for (int attempt = 1;; ++attempt) {
    path = JoinPath(dir, std::string(prefix) + std::to_string(getpid()) + ".XXXXXX");
    File file(mkostemp(path.data(), O_CLOEXEC));
    if (!file.Valid()) throw IoError{WriteErrorCode(errno)};
    // Another run's sweep passes over a locked file; should one have taken this file before
    // the lock (it cannot while our pid lives), the name no longer leads here: make another.
    const bool taken = flock(Fd(file), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat mine {};
    struct stat named {};
    if (!taken && fstat(Fd(file), &mine) == 0 && lstat(path.c_str(), &named) == 0 &&
        SameInode(mine, named)) {
      return file;
    }
    if (attempt == 3) throw IoError{kDiskWriteError};
  }
}

void FinishTemp(const File& temp, const std::optional<Info>& old) {
  const int fd = Fd(temp);
  if (old) {
    // The owner first: changing it may clear set-id bits that the mode then puts back.
    // Where we may not give the file away, the group alone may still be ours to keep.
    const auto uid = static_cast<uid_t>(old->owner);
    const auto gid = static_cast<gid_t>(old->group);
    if ((uid != geteuid() || gid != getegid()) && fchown(fd, uid, gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), gid) != 0) {
      // Neither is allowed: the new file keeps our owner and group.
    }
  }
  const mode_t mode =
      old ? (static_cast<mode_t>(old->attributes) & 07777) : (0666 & ~CurrentUmask());
  if (fchmod(fd, mode) != 0) throw IoError{WriteErrorCode(errno)};
  SyncFd(fd);
}

Moved Rename(const std::string& from, const std::string& to, bool /*replacing*/) {
  if (rename(from.c_str(), to.c_str()) != 0) throw IoError{WriteErrorCode(errno)};
  return Moved::kDone;
}

Moved RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Moved::kDone;
  }
  if (errno == EEXIST) return Moved::kTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throw IoError{WriteErrorCode(errno)};
#endif
  // A link fails when the name is taken; file systems without links get the plain rename.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return Moved::kDone;
  }
  if (errno == EEXIST) return Moved::kTaken;
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) return Moved::kTaken;
  if (rename(from.c_str(), to.c_str()) != 0) throw IoError{WriteErrorCode(errno)};
  return Moved::kDone;
}

bool Exchange(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throw IoError{WriteErrorCode(errno)};
#else
  (void)a;
  (void)b;
#endif
  return false;
}

bool NameFree(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

void Remove(const std::string& path) {
  unlink(path.c_str());
}

void RemoveUnlessHeld(const std::string& path) {
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
  const File file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.Valid()) return;
  struct stat st {};
  const bool same = fstat(Fd(file), &st) == 0 && SameInode(st, named);
  // A file system without locks (ENOLCK) leaves only the pid and the age to go by.
  const bool held = flock(Fd(file), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (same && !held) unlink(path.c_str());
}

// A directory that cannot be opened for reading or a file system without directory sync is
// left as it is; an I/O error is reported.
void SyncDirectory(const std::string& dir) {
  const File file(open(DirForOpen(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!file.Valid()) return;
  if (fsync(Fd(file)) != 0 && errno == EIO) throw IoError{kDiskWriteError};
}

std::string FileBehindLinks(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) == nullptr) throw IoError{WriteErrorCode(errno)};
  return real;
}

// One without any write permission bit is not written to by root either.
bool WriteForbidden(const std::string& path, const Info& info) {
  return (info.attributes & 0222) == 0 || (access(path.c_str(), W_OK) != 0 && errno == EACCES);
}

bool ReadDirectory(const std::string& dir, std::vector<Entry>& out) {
  DIR* d = opendir(DirForOpen(dir));
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) {
    Entry entry;
    entry.name = e->d_name;
    struct stat st {};
    struct stat own {};
    const bool ownKnown = fstatat(dirfd(d), e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0;
    entry.link = ownKnown && S_ISLNK(own.st_mode);
    bool known = fstatat(dirfd(d), e->d_name, &st, 0) == 0;
    if (!known && ownKnown) {
      // A dangling link is known as what it is itself: no file to read.
      st = own;
      known = true;
    }
    if (known) {
      entry.kind = KindOfMode(st.st_mode);
      entry.size = static_cast<std::int64_t>(st.st_size);
      entry.mtime = st.st_mtime;
      entry.changeNs = Nanoseconds(st.st_ctim);
    }
    out.push_back(std::move(entry));
  }
  closedir(d);
  return true;
}

bool IsRoot(const std::string& dir) {
  struct stat rootSt {};
  struct stat dirSt {};
  return stat("/", &rootSt) == 0 && stat(DirForOpen(dir), &dirSt) == 0 && SameInode(rootSt, dirSt);
}

std::string Join(const std::string& dir, std::string_view name) {
  return JoinPath(dir, name);
}

std::string DirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<Parent> ResolveParent(std::string_view name) {
  if (!HostCanHold(name)) return std::nullopt;
  const SplitName split = Split(name);
  std::optional<std::string> dir = ResolveDirPart(split);
  if (!dir) return std::nullopt;
  return Parent{std::move(*dir), std::string(split.parts.back())};
}

// The byte locked: far past the end of any board, where a lock keeps no one from its bytes.
constexpr off_t kLockedByte = off_t{1} << 62;

// A lock of the open file description, not of the process: closing another descriptor of the
// same file (a read of the board) does not drop it, and two of our threads would not share it.
Locked TryLock(const File& file) {
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockedByte;
  lock.l_len = 1;
  if (fcntl(Fd(file), F_OFD_SETLK, &lock) == 0) return Locked::kTaken;
#else
  // Where the system has no such locks, flock's are of the open file too.
  if (flock(Fd(file), LOCK_EX | LOCK_NB) == 0) return Locked::kTaken;
#endif
  if (errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK || errno == EINTR) {
    return Locked::kHeld;
  }
  return Locked::kUnsupported;  // ENOLCK, EINVAL, EOPNOTSUPP: no locks on this file system
}

bool ProcessAlive(std::uint64_t pid) {
  if (pid == 0 || pid > static_cast<std::uint64_t>(INT_MAX)) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace os
}  // namespace inkpeek::host
