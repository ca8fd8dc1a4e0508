#include "host/files.h"

#include "host/dos_names.h"
#include "host/reserve.h"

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

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace inkpeek::host {
namespace {

// `base` is "" for the working directory, "/" for the root, else a directory path.
std::string Join(const std::string& base, std::string_view part) {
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
  std::string exact = Join(base, part);
  if (stat(exact.c_str(), st) == 0) return exact;
  if (errno != ENOENT) return std::nullopt;
  std::optional<std::string> other = FindNoCase(base, part);
  if (!other) return std::nullopt;
  std::string path = Join(base, *other);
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

std::string DirOfHostPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int OpenErrorCode(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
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
    default:
      return kDiskReadError;
  }
}

int WriteErrorCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    default:  // EIO, ENOSPC, EFBIG, EDQUOT and the rest
      return kDiskWriteError;
  }
}

// Opens a file for reading the way every reader here does: 2 missing, 3 no such directory.
int OpenForReading(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  if (!path) {
    SplitName split = Split(name);
    bool dirThere = !split.parts.empty() && ResolveDirPart(split).has_value();
    throw IoError{dirThere ? kFileNotFound : kPathNotFound};
  }
  int fd;
  do {
    // Non-blocking, so that a pipe given as a name cannot hang the open.
    fd = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError{OpenErrorCode(errno)};
  struct stat st {};
  // Only regular files are read: a device such as /dev/zero would never end.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw IoError{kAccessDenied};
  }
  return fd;
}

// Opens `name` for reading when it is a regular file; -1 when it is missing or is something
// else (a directory, a pipe, a device), also when it turns into one while being opened. A file
// that is there but cannot be opened throws.
int OpenIfRegular(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  if (!path) return -1;
  struct stat st {};
  // Looked at before the open: opening a device can have effects of its own.
  if (stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  int fd;
  do {
    fd = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return -1;  // gone meanwhile
    throw IoError{OpenErrorCode(errno)};
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

FileStamp StampOfStat(const struct stat& st) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

FileStamp StampOfHost(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? StampOfStat(st) : FileStamp{};
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Syncs a directory after a rename. A directory that cannot be opened for reading or a file
// system without directory sync is left as it is; an I/O error is reported.
void SyncDirectory(const std::string& dir) {
  int fd = open(DirForOpen(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int rc = fsync(fd);
  int err = errno;
  close(fd);
  if (rc != 0 && err == EIO) throw IoError{kDiskWriteError};
}

constexpr std::string_view kTempPrefix = ".inkpeek.";

bool ProcessAlive(long pid) {
  if (pid <= 0) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The pid in a temporary file's name; 0 when it is none of ours.
long TempNamePid(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return 0;
  name.remove_prefix(kTempPrefix.size());
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 10) return 0;
  long pid = 0;
  for (char c : name.substr(0, dot)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  const std::string_view suffix = name.substr(dot + 1);
  if (suffix.size() != 6) return 0;
  for (char c : suffix) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return 0;
  }
  return pid;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Temporary files that a killed run left in `dir`. One is stale when no process holds its lock
// and the process named in it is gone; a live process's pid may have been reused, so an unlocked
// file a minute old goes too. Whatever cannot be checked or removed stays.
void RemoveStaleTemps(const std::string& dir) {
  constexpr time_t kAbandonedAfterSeconds = 60;
  DIR* d = opendir(DirForOpen(dir));
  if (d == nullptr) return;
  const time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    const long pid = TempNamePid(e->d_name);
    if (pid == 0) continue;
    // Only regular files are opened: whatever else has such a name is not ours.
    struct stat named {};
    if (fstatat(dirfd(d), e->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
      continue;
    const int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    const bool same = fstat(fd, &st) == 0 && SameFile(st, named);
    // A file system without locks (ENOLCK) leaves only the pid and the age to go by.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    const bool stale = !ProcessAlive(pid) || now - st.st_ctime > kAbandonedAfterSeconds;
    if (same && !held && stale) unlinkat(dirfd(d), e->d_name, 0);
    close(fd);
  }
  closedir(d);
}

// The temporary file of one replace: locked while it is ours, removed unless it was put in
// place.
class TempFile {
 public:
  explicit TempFile(const std::string& dir) {
    for (int attempt = 1;; ++attempt) {
      path_ = Join(dir, std::string(kTempPrefix) + std::to_string(getpid()) + ".XXXXXX");
      fd_ = mkostemp(path_.data(), O_CLOEXEC);
      if (fd_ < 0) throw IoError{WriteErrorCode(errno)};
      // Another run's sweep passes over a locked file; should one have taken this file before
      // the lock (it cannot while our pid lives), the name no longer leads here: make another.
      const bool taken = flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      struct stat mine {};
      struct stat named {};
      if (!taken && fstat(fd_, &mine) == 0 && lstat(path_.c_str(), &named) == 0 &&
          SameFile(mine, named)) {
        return;
      }
      close(fd_);
      fd_ = -1;
      if (attempt == 3) throw IoError{kDiskWriteError};
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void CloseChecked() {
    int rc = close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR) throw IoError{kDiskWriteError};
  }
  void Renamed() { renamed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

void WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError{WriteErrorCode(errno)};
    }
    if (n == 0) throw IoError{kDiskWriteError};
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// A NUL byte would end the name early on its way to the system, which would then look up
// another file: such a name names nothing.
bool HostCanHold(std::string_view name) {
  return name.find('\0') == std::string_view::npos;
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
  std::string exact = Join(*dir, last);
  struct stat st {};
  if (lstat(exact.c_str(), &st) == 0) return exact;
  std::optional<std::string> other = FindNoCase(*dir, last);
  return other ? Join(*dir, *other) : exact;
}

bool FileExists(std::string_view name) {
  if (!HostCanHold(name)) return false;
  SplitName split = Split(name);
  if (split.parts.empty() || !HasWildcard(split.parts.back())) {
    return ResolvePath(name).has_value();
  }
  std::optional<std::string> dir = ResolveDirPart(split);
  if (!dir) return false;
  DIR* d = opendir(DirForOpen(*dir));
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (WildcardMatch(split.parts.back(), entry)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

std::int64_t FileSize(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  if (!path) return -1;
  // Non-blocking so that a FIFO does not hang the caller.
  int fd = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  int rc = fstat(fd, &st);
  close(fd);
  if (rc != 0 || S_ISDIR(st.st_mode)) return -1;
  constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
  std::int64_t size = static_cast<std::int64_t>(st.st_size);
  return size > kMaxSize ? kMaxSize : size;
}

bool CanOpenFile(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  if (!path) return false;
  int fd = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return ok;
}

FileKind KindOf(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  struct stat st {};
  if (!path || stat(path->c_str(), &st) != 0) return FileKind::kMissing;
  if (S_ISREG(st.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(st.st_mode)) return FileKind::kDirectory;
  return FileKind::kOther;
}

bool ChangeDirectory(const std::string& dir, std::string& reason) {
  if (chdir(dir.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool ListDirectory(std::string_view dir, std::string_view mask, bool includeDirs,
                   std::vector<DirEntry>& out) {
  std::optional<std::string> path =
      dir.empty() ? std::optional<std::string>(".") : ResolvePath(dir);
  if (!path) return false;
  DIR* d = opendir(path->c_str());
  if (d == nullptr) return false;
  struct stat rootSt {};
  struct stat dirSt {};
  bool isRoot = stat("/", &rootSt) == 0 && fstat(dirfd(d), &dirSt) == 0 &&
                rootSt.st_dev == dirSt.st_dev && rootSt.st_ino == dirSt.st_ino;
  while (dirent* e = readdir(d)) {
    std::string_view entryName(e->d_name);
    if (entryName == ".") continue;
    // Our own temporary files are no game files, even the one of a replace under way.
    if (IsReplaceTempName(entryName)) continue;
    if (entryName == ".." && (!includeDirs || isRoot)) continue;
    struct stat st {};
    bool known = fstatat(dirfd(d), e->d_name, &st, 0) == 0 ||
                 fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    bool isDir = known && S_ISDIR(st.st_mode);
    // Devices, pipes and sockets are no game files: reading one could block or never end.
    if (known && !isDir && !S_ISREG(st.st_mode)) continue;
    if (isDir) {
      if (!includeDirs) continue;
    } else if (!WildcardMatch(mask, entryName)) {
      continue;
    }
    DirEntry entry;
    entry.name = std::string(entryName);
    entry.isDir = isDir;
    entry.size = known && !isDir ? static_cast<std::int64_t>(st.st_size) : 0;
    entry.mtime = known ? st.st_mtime : 0;
    out.push_back(std::move(entry));
  }
  closedir(d);
  return true;
}

namespace {
// Reads the open file `fd` (closing it) up to `limit` bytes. The buffer is sized once from the
// file's size; a file that grows or shrinks meanwhile is still read to its end.
std::string ReadOpenFile(int fd, std::size_t limit) {
  std::string out;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    out.resize(std::min(static_cast<std::uint64_t>(st.st_size), std::uint64_t{limit}));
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
    ssize_t n = read(fd, into, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      throw IoError{err == EISDIR ? kAccessDenied : kDiskReadError};
    }
    if (n == 0) break;
    if (into == more) out.append(more, static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  out.resize(got);
  return out;
}

}  // namespace

std::string ReadWholeFile(std::string_view name) {
  return ReadOpenFile(OpenForReading(name), std::numeric_limits<std::size_t>::max());
}

std::vector<std::string> ReadTextLines(std::string_view name, std::size_t maxLine) {
  return SplitTextLines(ReadWholeFile(name), maxLine);
}

TextLines ReadTextLineIndex(std::string_view name, std::size_t maxLine) {
  return IndexTextLines(ReadOpenFile(OpenForReading(name), kMaxIndexedText), maxLine);
}

std::optional<std::string> TryReadWholeFile(std::string_view name) {
  const int fd = OpenIfRegular(name);
  if (fd < 0) return std::nullopt;
  return ReadOpenFile(fd, std::numeric_limits<std::size_t>::max());
}

std::optional<TextLines> TryReadTextLineIndex(std::string_view name, std::size_t maxLine) {
  const int fd = OpenIfRegular(name);
  if (fd < 0) return std::nullopt;
  return IndexTextLines(ReadOpenFile(fd, kMaxIndexedText), maxLine);
}

FileStamp StampOf(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  return path ? StampOfHost(*path) : FileStamp{};
}

namespace {

// Where the new file goes: the name as the resolver finds it, and through a link to a regular
// file the file it points to (the link stays a link). A FIFO, device or dangling link is
// replaced under its own name and never opened. `old` is the regular file found, if any.
std::string ReplaceTarget(std::string_view name, std::optional<struct stat>& old) {
  std::optional<std::string> target = ResolveForWrite(name);
  if (!target) throw IoError{kPathNotFound};
  struct stat st {};
  if (stat(target->c_str(), &st) != 0) return *target;
  if (S_ISDIR(st.st_mode)) throw IoError{kAccessDenied};
  if (!S_ISREG(st.st_mode)) return *target;
  struct stat link {};
  if (lstat(target->c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char real[PATH_MAX];
    if (realpath(target->c_str(), real) == nullptr) throw IoError{WriteErrorCode(errno)};
    *target = real;
  }
  // A read-only file is not rewritten, even though its directory would allow the rename; one
  // without any write permission bit not by root either.
  if ((st.st_mode & 0222) == 0 || (access(target->c_str(), W_OK) != 0 && errno == EACCES)) {
    throw IoError{kAccessDenied};
  }
  old = st;
  return *target;
}

// Owner, mode and bytes of the new file, synced.
void FillTemp(TempFile& temp, const std::optional<struct stat>& old, std::string_view contents) {
  if (old) {
    // The owner first: changing it may clear set-id bits that the mode then puts back.
    // Where we may not give the file away, the group alone may still be ours to keep.
    if ((old->st_uid != geteuid() || old->st_gid != getegid()) &&
        fchown(temp.fd(), old->st_uid, old->st_gid) != 0 &&
        fchown(temp.fd(), static_cast<uid_t>(-1), old->st_gid) != 0) {
      // Neither is allowed: the new file keeps our owner and group.
    }
  }
  mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
  if (fchmod(temp.fd(), mode) != 0) throw IoError{WriteErrorCode(errno)};
  WriteAll(temp.fd(), contents);
  if (fsync(temp.fd()) != 0 && errno != EINVAL) throw IoError{WriteErrorCode(errno)};
}

// The whole of an open file from its start, whatever its offset.
std::string ReadAllAt(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError{kDiskReadError};
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

struct Version {
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  bool operator==(const Version&) const = default;
};

Version VersionOf(const struct stat& st) {
  return {static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// Swaps two names atomically where the host can; false where it cannot (the caller renames).
bool ExchangeNames(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throw IoError{WriteErrorCode(errno)};
#else
  (void)a;
  (void)b;
#endif
  return false;
}

// Renames `from` to `to` unless `to` exists; false when it does.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throw IoError{WriteErrorCode(errno)};
#endif
  // A link fails when the name is taken; file systems without links get the plain rename.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) return false;
  if (rename(from.c_str(), to.c_str()) != 0) throw IoError{WriteErrorCode(errno)};
  return true;
}

// Waits until the open file has not changed for `settleMs` (at most two seconds), then reads
// it.
std::string ReadOnceSettled(int fd, int settleMs) {
  constexpr int kMostMs = 2000;
  struct stat st {};
  Version last;
  if (fstat(fd, &st) == 0) last = VersionOf(st);
  int quietMs = 0;
  for (int waited = 0; quietMs < settleMs && waited < kMostMs; ++waited) {
    struct timespec ms {
      0, 1000000
    };
    nanosleep(&ms, nullptr);
    Version now;
    if (fstat(fd, &st) == 0) now = VersionOf(st);
    quietMs = now == last ? quietMs + 1 : 0;
    last = now;
  }
  return ReadAllAt(fd);
}

}  // namespace

struct SnapshotAccess {
  static int Fd(const FileSnapshot& s) { return s.fd_; }
  static bool Is(const FileSnapshot& s, const struct stat& st) {
    return static_cast<std::uint64_t>(st.st_dev) == s.device_ &&
           static_cast<std::uint64_t>(st.st_ino) == s.inode_;
  }
};

namespace {

// Whether `path` still holds what `basis` read. Whole lines appended to it since are handed to
// `adopt` (once each) and count as still the same; a line being written counts too (it is left
// for the read after the swap).
template <typename Adopt>
bool StillAsRead(const FileSnapshot& basis, const std::string& path, std::string& adopted,
                 Adopt adopt) {
  struct stat st {};
  switch (basis.kind()) {
    case FileSnapshot::Kind::kMissing:
      return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    case FileSnapshot::Kind::kOther:
      return stat(path.c_str(), &st) == 0 && SnapshotAccess::Is(basis, st);
    case FileSnapshot::Kind::kDirectory:
      return false;
    case FileSnapshot::Kind::kFile:
      break;
  }
  // Appends come a line at a time; a few rounds take in those that arrive while we look.
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    if (stat(path.c_str(), &st) != 0 || !SnapshotAccess::Is(basis, st)) return false;
    const std::string now = ReadAllAt(SnapshotAccess::Fd(basis));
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
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError{WriteErrorCode(errno)};
  std::string all(contents);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !SnapshotAccess::Is(basis, st) ||
      !StillAsRead(basis, path, result.appended,
                   [&all](std::string_view whole) { all.append(whole); })) {
    close(fd);
    result.status = RewriteResult::Status::kChanged;
    result.appended.clear();
    return result;
  }
  try {
    // A full disk found now leaves the old board whole.
    ReserveSpace(fd, all.size());
    const char* p = all.data();
    std::size_t left = all.size();
    off_t at = 0;
    while (left > 0) {
      ssize_t n = pwrite(fd, p, left, at);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw IoError{WriteErrorCode(errno)};
      }
      if (n == 0) throw IoError{kDiskWriteError};
      p += n;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    if (ftruncate(fd, static_cast<off_t>(all.size())) != 0) throw IoError{WriteErrorCode(errno)};
    if (fsync(fd) != 0 && errno != EINVAL) throw IoError{WriteErrorCode(errno)};
  } catch (...) {
    close(fd);
    throw;
  }
  if (close(fd) != 0 && errno != EINTR) throw IoError{kDiskWriteError};
  result.status = RewriteResult::Status::kReplacedInPlace;
  return result;
}

}  // namespace

void ReplaceFile(std::string_view name, std::string_view contents) {
  std::optional<struct stat> old;
  const std::string target = ReplaceTarget(name, old);
  const std::string dir = DirOfHostPath(target);
  RemoveStaleTemps(dir);
  TempFile temp(dir);
  FillTemp(temp, old, contents);
  temp.CloseChecked();
  if (rename(temp.path().c_str(), target.c_str()) != 0) throw IoError{WriteErrorCode(errno)};
  temp.Renamed();
  SyncDirectory(dir);
}

bool IsReplaceTempName(std::string_view name) {
  return TempNamePid(name) != 0;
}

FileSnapshot::FileSnapshot(FileSnapshot&& other) noexcept {
  *this = std::move(other);
}

FileSnapshot& FileSnapshot::operator=(FileSnapshot&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    kind_ = other.kind_;
    bytes_ = std::move(other.bytes_);
    steady_ = other.steady_;
    ageMs_ = other.ageMs_;
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
    path_ = std::move(other.path_);
  }
  return *this;
}

FileSnapshot::~FileSnapshot() {
  if (fd_ >= 0) close(fd_);
}

FileSnapshot TakeSnapshot(std::string_view name) {
  FileSnapshot snap;
  std::optional<std::string> path = ResolvePath(name);
  if (!path) return snap;
  struct stat st {};
  if (stat(path->c_str(), &st) != 0) return snap;
  snap.device_ = static_cast<std::uint64_t>(st.st_dev);
  snap.inode_ = static_cast<std::uint64_t>(st.st_ino);
  if (S_ISDIR(st.st_mode)) {
    snap.kind_ = FileSnapshot::Kind::kDirectory;
    return snap;
  }
  if (!S_ISREG(st.st_mode)) {
    snap.kind_ = FileSnapshot::Kind::kOther;
    return snap;
  }
  int fd;
  do {
    fd = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return snap;  // gone since the look
    throw IoError{OpenErrorCode(errno)};
  }
  struct stat before {};
  if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
    // Something else took the name between the look and the open: never read it.
    close(fd);
    snap.kind_ = FileSnapshot::Kind::kOther;
    snap.steady_ = false;
    return snap;
  }
  snap.kind_ = FileSnapshot::Kind::kFile;
  snap.fd_ = fd;
  snap.path_ = *path;
  snap.device_ = static_cast<std::uint64_t>(before.st_dev);
  snap.inode_ = static_cast<std::uint64_t>(before.st_ino);
  snap.bytes_ = ReadAllAt(fd);
  struct stat after {};
  snap.steady_ = fstat(fd, &after) == 0 && VersionOf(before) == VersionOf(after) &&
                 snap.bytes_.size() == static_cast<std::size_t>(before.st_size);
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  snap.ageMs_ = (nowNs - VersionOf(before).mtimeNs) / 1000000;
  return snap;
}

bool OnlyGrowsFor(const FileSnapshot& basis, int ms) {
  if (basis.kind_ != FileSnapshot::Kind::kFile) return false;
  // Often enough to catch most games between truncating the file and writing it again; one
  // that does both between two looks still changes the file without making it longer.
  constexpr long kStepNs = 100000;
  struct timespec start {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  struct stat st {};
  if (fstat(basis.fd_, &st) != 0) return false;
  Version last = VersionOf(st);
  if (last.size < static_cast<std::int64_t>(basis.bytes_.size())) return false;
  constexpr long long kSettleNs = 2000000;
  long long pendingSinceNs = -1;  // when a same-size change was first seen
  for (;;) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long elapsedNs =
        (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec);
    // A change still being judged is judged before the watch ends.
    if (elapsedNs >= static_cast<long long>(ms) * 1000000 && pendingSinceNs < 0) return true;
    struct timespec step {
      0, kStepNs
    };
    nanosleep(&step, nullptr);
    if (fstat(basis.fd_, &st) != 0) return false;
    const Version seen = VersionOf(st);
    if (seen.size < last.size) return false;
    // A write stamps the file before it makes it longer, so an append can be seen half-done:
    // new times, old size. Only a change that stays so for a moment (longer than any write
    // takes) is a rewrite.
    const bool sameSizeChange = seen.size == last.size && !(seen == last);
    if (!sameSizeChange) {
      pendingSinceNs = -1;
      last = seen;
    } else if (pendingSinceNs < 0) {
      pendingSinceNs = elapsedNs;
    } else if (elapsedNs - pendingSinceNs >= kSettleNs) {
      return false;
    }
    if (stat(basis.path_.c_str(), &st) != 0 || !SnapshotAccess::Is(basis, st)) return false;
  }
}

RewriteResult RewriteIfUnchanged(std::string_view name, const FileSnapshot& basis,
                                 std::string_view contents, const RewriteOptions& options) {
  RewriteResult changed;
  if (basis.kind() == FileSnapshot::Kind::kDirectory) throw IoError{kAccessDenied};
  std::optional<struct stat> old;
  const std::string target = ReplaceTarget(name, old);
  if (basis.kind() == FileSnapshot::Kind::kFile && (!old || !SnapshotAccess::Is(basis, *old))) {
    return changed;
  }
  const std::string dir = DirOfHostPath(target);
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
  FillTemp(*temp, old, contents);

  RewriteResult result;
  const int tempFd = temp->fd();
  if (!StillAsRead(basis, target, result.appended,
                   [tempFd](std::string_view whole) { WriteAll(tempFd, whole); })) {
    return changed;
  }
  int replacedFd = -1;
  if (basis.kind() == FileSnapshot::Kind::kMissing) {
    if (!RenameNoReplace(temp->path(), target)) return changed;
    temp->Renamed();
  } else if (ExchangeNames(temp->path(), target)) {
    // The old file is under the temporary name now: opened (never when it is not a regular
    // file) for what a writer that still has it open adds, then its name goes.
    temp->Renamed();
    struct stat st {};
    if (lstat(temp->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      replacedFd = open(temp->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    unlink(temp->path().c_str());
  } else {
    if (rename(temp->path().c_str(), target.c_str()) != 0) throw IoError{WriteErrorCode(errno)};
    temp->Renamed();
  }
  if (replacedFd < 0 && basis.kind() == FileSnapshot::Kind::kFile) {
    replacedFd = dup(SnapshotAccess::Fd(basis));
  }
  // Lines taken over after the first sync are synced now, in the new file's place.
  if (!result.appended.empty() && fsync(tempFd) != 0 && errno != EINVAL) {
    if (replacedFd >= 0) close(replacedFd);
    throw IoError{WriteErrorCode(errno)};
  }
  temp->CloseChecked();
  SyncDirectory(dir);
  if (replacedFd >= 0) {
    try {
      result.replaced = ReadOnceSettled(replacedFd, options.settleMs);
    } catch (const IoError&) {
      // The new file is in place; only the late lines of the old one could not be read.
    }
    close(replacedFd);
  }
  result.status = RewriteResult::Status::kReplaced;
  return result;
}

void AppendToFile(std::string_view name, std::string_view bytes) {
  std::optional<std::string> path = ResolveForWrite(name);
  if (!path) throw IoError{kPathNotFound};
  int fd;
  do {
    fd = open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError{WriteErrorCode(errno)};
  struct stat st {};
  try {
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw IoError{kAccessDenied};
    WriteAll(fd, bytes);
    if (fsync(fd) != 0 && errno != EINVAL) throw IoError{WriteErrorCode(errno)};
  } catch (...) {
    close(fd);
    throw;
  }
  if (close(fd) != 0 && errno != EINTR) throw IoError{kDiskWriteError};
}

FileReader::FileReader(std::string_view name)
    : hostPath_(ResolvePath(name).value_or(std::string(name))), handle_(OpenIfRegular(name)) {
  if (handle_ < 0) throw IoError{kFileNotFound};
}

FileReader::~FileReader() {
  close(static_cast<int>(handle_));
}

FileStamp FileReader::Stamp() const {
  struct stat st {};
  return fstat(static_cast<int>(handle_), &st) == 0 ? StampOfStat(st) : FileStamp{};
}

FileStamp FileReader::StampOfPath() const {
  return StampOfHost(hostPath_);
}

std::size_t FileReader::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n =
        pread(static_cast<int>(handle_), into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError{kDiskReadError};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace inkpeek::host
