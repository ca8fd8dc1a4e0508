#include "host/files.h"

#include "host/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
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

FileStamp StampOfHost(const std::string& path) {
  FileStamp stamp;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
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

// The temporary file of one ReplaceFile call: removed unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(const std::string& dir) : path_(Join(dir, ".inkpeek.XXXXXX")) {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) throw IoError{WriteErrorCode(errno)};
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

}  // namespace

std::optional<std::string> ResolvePath(std::string_view name) {
  if (name.empty()) return std::nullopt;
  SplitName split = Split(name);
  struct stat st {};
  std::optional<std::string> path = ResolveParts(split, split.parts.size(), true, &st);
  if (path && split.trailingSeparator && !S_ISDIR(st.st_mode)) return std::nullopt;
  return path;
}

std::optional<std::string> ResolveForWrite(std::string_view name) {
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

FileStamp StampOf(std::string_view name) {
  std::optional<std::string> path = ResolvePath(name);
  return path ? StampOfHost(*path) : FileStamp{};
}

bool ReplaceFile(std::string_view name, std::string_view contents, const FileStamp* expected) {
  std::optional<std::string> target = ResolveForWrite(name);
  if (!target) throw IoError{kPathNotFound};

  struct stat old {};
  bool exists = stat(target->c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) throw IoError{kAccessDenied};
  // A link stays a link: the file it points to is the one replaced.
  struct stat link {};
  if (lstat(target->c_str(), &link) == 0 && S_ISLNK(link.st_mode) && exists) {
    char real[PATH_MAX];
    if (realpath(target->c_str(), real) == nullptr) throw IoError{WriteErrorCode(errno)};
    *target = real;
  }
  // A read-only file is not rewritten, even though its directory would allow the rename.
  if (exists && access(target->c_str(), W_OK) != 0 && errno == EACCES) {
    throw IoError{kAccessDenied};
  }

  std::string dir = DirOfHostPath(*target);
  TempFile temp(dir);
  if (exists) {
    // The owner first: changing it may clear set-id bits that the mode then puts back.
    // Where we may not give the file away, the group alone may still be ours to keep.
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
        fchown(temp.fd(), old.st_uid, old.st_gid) != 0 &&
        fchown(temp.fd(), static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither is allowed: the new file keeps our owner and group.
    }
  }
  mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (fchmod(temp.fd(), mode) != 0) throw IoError{WriteErrorCode(errno)};
  WriteAll(temp.fd(), contents);
  if (fsync(temp.fd()) != 0 && errno != EINVAL) throw IoError{WriteErrorCode(errno)};
  temp.CloseChecked();

  if (expected != nullptr && !(StampOfHost(*target) == *expected)) return false;
  if (rename(temp.path().c_str(), target->c_str()) != 0) throw IoError{WriteErrorCode(errno)};
  temp.Renamed();
  SyncDirectory(dir);
  return true;
}

}  // namespace inkpeek::host
