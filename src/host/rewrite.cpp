// Replacing files safely, and rewriting one only while it is still the file that was read: once
// for every host, over the primitives of host/os.h.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "host/files.h"
#include "host/os.h"
#include "host/reserve.h"

namespace inkpeek::host {

using os::Access;
using os::Info;
using os::Kind;

namespace {

constexpr std::string_view kTempPrefix = ".inkpeek.";

// A file held by a program that does not share its deletion cannot be replaced at that moment:
// the move is tried this many times, the waits growing, before the replace is given up.
constexpr int kReplaceTries = 6;
constexpr std::int64_t kReplaceFirstWaitUs = 50000;

// The whole of an open file from its start.
std::string ReadAll(const os::File& file) {
  std::string out;
  char buf[65536];
  for (;;) {
    const std::size_t n = os::ReadAt(file, out.size(), buf, sizeof buf);
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

// What tells one version of a file from another.
struct Version {
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t changeNs = 0;
  bool operator==(const Version&) const = default;
};

Version VersionOf(const Info& info) {
  return {info.size, info.mtimeNs, info.changeNs};
}

// The pid in a temporary file's name; 0 when it is none of ours.
std::uint64_t TempNamePid(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return 0;
  name.remove_prefix(kTempPrefix.size());
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 10) return 0;
  std::uint64_t pid = 0;
  for (char c : name.substr(0, dot)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
  }
  const std::string_view suffix = name.substr(dot + 1);
  if (suffix.size() != 6) return 0;
  for (char c : suffix) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return 0;
  }
  return pid;
}

// Temporary files that a killed run left in `dir`. One is stale when the process named in it
// is gone; a live process's pid may have been reused, so one a minute old goes too. Whatever a
// process still holds, cannot be checked or cannot be removed stays.
void RemoveStaleTemps(const std::string& dir) {
  constexpr std::int64_t kAbandonedAfterNs = 60LL * 1000000000;
  std::vector<os::Entry> entries;
  if (!os::ReadDirectory(dir, entries)) return;
  const std::int64_t now = SystemClock().WallNanoseconds();
  for (const os::Entry& entry : entries) {
    const std::uint64_t pid = TempNamePid(entry.name);
    // Only regular files: whatever else has such a name is not ours.
    if (pid == 0 || entry.link || entry.kind != Kind::kRegular) continue;
    if (!os::ProcessAlive(pid) || now - entry.changeNs > kAbandonedAfterNs) {
      os::RemoveUnlessHeld(os::Join(dir, entry.name));
    }
  }
}

// The temporary file of one replace, beside the file it replaces: held while it is ours,
// removed unless it was put in place.
class TempFile {
 public:
  explicit TempFile(const std::string& dir) : file_(os::CreateTemp(dir, kTempPrefix, path_)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    file_.Close();
    if (!moved_) os::Remove(path_);
  }
  const os::File& file() const { return file_; }
  const std::string& path() const { return path_; }
  void CloseChecked() {
    if (!file_.Close()) throw IoError{kDiskWriteError};
  }
  void Moved() { moved_ = true; }

 private:
  std::string path_;
  os::File file_;
  bool moved_ = false;
};

// Where the new file goes: the name as the resolver finds it, and through a link to a regular
// file the file it points to (the link stays a link). A FIFO, device or dangling link is
// replaced under its own name and never opened. `old` is the regular file found, if any.
struct Target {
  std::string path;
  bool exists = false;
  std::optional<Info> old;
};

Target ReplaceTarget(std::string_view name) {
  const std::optional<std::string> path = ResolveForWrite(name);
  if (!path) throw IoError{kPathNotFound};
  const Info info = os::InfoAt(*path);
  switch (info.kind) {
    case Kind::kMissing:
      return {*path, false, std::nullopt};
    case Kind::kDirectory:
      throw IoError{kAccessDenied};
    case Kind::kOther:
      return {*path, true, std::nullopt};
    case Kind::kRegular:
      break;
  }
  std::string real = os::FileBehindLinks(*path);
  // A read-only file is not rewritten, even though its directory would allow the replace.
  if (os::WriteForbidden(real, info)) throw IoError{kAccessDenied};
  return {std::move(real), true, info};
}

// The bytes of the new file, made to last, with the old file's mode and owner or attributes.
void FillTemp(TempFile& temp, const std::optional<Info>& old, std::string_view contents) {
  os::Write(temp.file(), contents);
  os::FinishTemp(temp.file(), old);
}

// Moves the finished temporary file into place, trying again while another program holds the
// old file in a way that keeps it from being replaced: a few times, then the replace is given
// up (access denied) with the old file whole.
void PutInPlace(TempFile& temp, const std::string& target, bool exists, Clock& clock) {
  temp.CloseChecked();
  std::int64_t waitUs = kReplaceFirstWaitUs;
  for (int attempt = 1;; ++attempt) {
    if (os::Rename(temp.path(), target, exists) == os::Moved::kDone) break;
    if (attempt == kReplaceTries) throw IoError{kAccessDenied};
    clock.Pause(waitUs);
    waitUs *= 2;
  }
  temp.Moved();
}

// Waits until the open file has not changed for `settleMs` (at most two seconds), then reads
// it.
std::string ReadOnceSettled(const os::File& file, int settleMs, Clock& clock) {
  constexpr std::int64_t kMostUs = 2000000;
  const std::int64_t start = clock.Microseconds();
  std::int64_t quietSince = start;
  Version last = VersionOf(os::InfoOf(file));
  for (;;) {
    const std::int64_t now = clock.Microseconds();
    if (now - quietSince >= std::int64_t{settleMs} * 1000 || now - start >= kMostUs) break;
    clock.Pause(1000);
    const Version seen = VersionOf(os::InfoOf(file));
    if (!(seen == last)) {
      quietSince = clock.Microseconds();
      last = seen;
    }
  }
  return ReadAll(file);
}

}  // namespace

struct SnapshotAccess {
  static const os::File& File(const FileSnapshot& s) { return s.file_; }
  static const std::string& Path(const FileSnapshot& s) { return s.path_; }
  static bool Is(const FileSnapshot& s, const Info& info) {
    return info.kind != Kind::kMissing && info.device == s.device_ && info.inode == s.inode_;
  }
  static FileSnapshot Take(std::string_view name, Clock& clock);
};

FileSnapshot SnapshotAccess::Take(std::string_view name, Clock& clock) {
  FileSnapshot snap;
  const std::optional<std::string> path = ResolvePath(name);
  if (!path) return snap;
  const Info at = os::InfoAt(*path);
  snap.device_ = at.device;
  snap.inode_ = at.inode;
  switch (at.kind) {
    case Kind::kMissing:
      return snap;
    case Kind::kDirectory:
      snap.kind_ = FileSnapshot::Kind::kDirectory;
      return snap;
    case Kind::kOther:
      // Never opened: reading a FIFO or a device could wait for ever.
      snap.kind_ = FileSnapshot::Kind::kOther;
      return snap;
    case Kind::kRegular:
      break;
  }
  // Shared for deleting, so that the rewrite can replace the file while we hold it.
  os::OpenFailure why;
  os::File file = os::Open(*path, Access::kRead, &why);
  if (!file.Valid()) {
    if (why.code == kFileNotFound) return snap;  // gone since the look
    throw IoError{why.code};
  }
  const Info before = os::InfoOf(file);
  if (before.kind != Kind::kRegular) {
    // Something else took the name between the look and the open: never read it.
    snap.kind_ = FileSnapshot::Kind::kOther;
    snap.steady_ = false;
    return snap;
  }
  snap.kind_ = FileSnapshot::Kind::kFile;
  snap.path_ = *path;
  snap.device_ = before.device;
  snap.inode_ = before.inode;
  snap.bytes_ = ReadAll(file);
  const Info after = os::InfoOf(file);
  snap.steady_ = after.kind != Kind::kMissing && VersionOf(before) == VersionOf(after) &&
                 snap.bytes_.size() == static_cast<std::size_t>(before.size);
  snap.ageMs_ = (clock.WallNanoseconds() - before.mtimeNs) / 1000000;
  snap.file_ = std::move(file);
  return snap;
}

FileSnapshot TakeSnapshot(std::string_view name, Clock& clock) {
  return SnapshotAccess::Take(name, clock);
}

bool OnlyGrowsFor(const FileSnapshot& basis, int ms, Clock& clock) {
  if (basis.kind() != FileSnapshot::Kind::kFile) return false;
  const os::File& file = SnapshotAccess::File(basis);
  // Often enough to catch most games between truncating the file and writing it again; one
  // that does both between two looks still changes the file without making it longer.
  constexpr std::int64_t kStepUs = 100;
  // A write stamps the file before it makes it longer, so an append can be seen half-done:
  // new times, old size. Only a change that stays so for a moment (longer than any write
  // takes) is a rewrite.
  constexpr std::int64_t kSettleUs = 2000;
  const std::int64_t start = clock.Microseconds();
  Info info = os::InfoOf(file);
  if (info.kind == Kind::kMissing) return false;
  Version last = VersionOf(info);
  if (last.size < static_cast<std::int64_t>(basis.bytes().size())) return false;
  std::int64_t pendingSince = -1;  // when a same-size change was first seen
  for (;;) {
    const std::int64_t elapsed = clock.Microseconds() - start;
    // A change still being judged is judged before the watch ends.
    if (elapsed >= std::int64_t{ms} * 1000 && pendingSince < 0) return true;
    clock.Pause(kStepUs);
    info = os::InfoOf(file);
    if (info.kind == Kind::kMissing) return false;
    const Version seen = VersionOf(info);
    if (seen.size < last.size) return false;
    const bool sameSizeChange = seen.size == last.size && !(seen == last);
    if (!sameSizeChange) {
      pendingSince = -1;
      last = seen;
    } else if (pendingSince < 0) {
      pendingSince = elapsed;
    } else if (elapsed - pendingSince >= kSettleUs) {
      return false;
    }
    if (!SnapshotAccess::Is(basis, os::InfoAt(SnapshotAccess::Path(basis)))) return false;
  }
}

namespace {

// Whether `path` still holds what `basis` read. Whole lines appended to it since are handed to
// `adopt` (once each) and count as still the same; a line being written counts too (it is left
// for the read after the swap).
template <typename Adopt>
bool StillAsRead(const FileSnapshot& basis, const std::string& path, std::string& adopted,
                 Adopt adopt) {
  switch (basis.kind()) {
    case FileSnapshot::Kind::kMissing:
      return os::NameFree(path);
    case FileSnapshot::Kind::kOther:
      return SnapshotAccess::Is(basis, os::InfoAt(path));
    case FileSnapshot::Kind::kDirectory:
      return false;
    case FileSnapshot::Kind::kFile:
      break;
  }
  // Appends come a line at a time; a few rounds take in those that arrive while we look.
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    if (!SnapshotAccess::Is(basis, os::InfoAt(path))) return false;
    const std::string now = ReadAll(SnapshotAccess::File(basis));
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
  os::OpenFailure why;
  os::File file = os::Open(path, Access::kWrite, &why);
  if (!file.Valid()) throw IoError{why.code};
  std::string all(contents);
  if (!SnapshotAccess::Is(basis, os::InfoOf(file)) ||
      !StillAsRead(basis, path, result.appended,
                   [&all](std::string_view whole) { all.append(whole); })) {
    result.status = RewriteResult::Status::kChanged;
    result.appended.clear();
    return result;
  }
  // A full disk found now leaves the old board whole.
  ReserveSpace(file.Get(), all.size());
  os::Write(file, all, 0);
  os::Truncate(file, all.size());
  os::Sync(file);
  if (!file.Close()) throw IoError{kDiskWriteError};
  result.status = RewriteResult::Status::kReplacedInPlace;
  return result;
}

}  // namespace

void ReplaceFile(std::string_view name, std::string_view contents) {
  const Target target = ReplaceTarget(name);
  const std::string dir = os::DirOf(target.path);
  RemoveStaleTemps(dir);
  TempFile temp(dir);
  FillTemp(temp, target.old, contents);
  PutInPlace(temp, target.path, target.exists, SystemClock());
  os::SyncDirectory(dir);
}

bool IsReplaceTempName(std::string_view name) {
  return TempNamePid(name) != 0;
}

RewriteResult RewriteIfUnchanged(std::string_view name, const FileSnapshot& basis,
                                 std::string_view contents, const RewriteOptions& options) {
  RewriteResult changed;
  if (basis.kind() == FileSnapshot::Kind::kDirectory) throw IoError{kAccessDenied};
  Clock& clock = options.clock != nullptr ? *options.clock : SystemClock();
  const Target target = ReplaceTarget(name);
  if (basis.kind() == FileSnapshot::Kind::kFile &&
      (!target.old || !SnapshotAccess::Is(basis, *target.old))) {
    return changed;
  }
  const std::string dir = os::DirOf(target.path);
  RemoveStaleTemps(dir);
  std::optional<TempFile> temp;
  try {
    temp.emplace(dir);
  } catch (const IoError& error) {
    if (error.code == kAccessDenied && options.inPlaceWhenNoTemporary &&
        basis.kind() == FileSnapshot::Kind::kFile) {
      return RewriteInPlace(target.path, basis, contents);
    }
    throw;
  }
  FillTemp(*temp, target.old, contents);

  RewriteResult result;
  const os::File& tempFile = temp->file();
  if (!StillAsRead(basis, target.path, result.appended,
                   [&tempFile](std::string_view whole) { os::Write(tempFile, whole); })) {
    return changed;
  }
  // Lines taken over after the first sync are synced too, before the swap.
  if (!result.appended.empty()) os::Sync(tempFile);
  temp->CloseChecked();
  os::File replaced;
  if (basis.kind() == FileSnapshot::Kind::kMissing) {
    // Only where the name is still free: another program may have made the file meanwhile.
    if (os::RenameNoReplace(temp->path(), target.path) == os::Moved::kTaken) return changed;
    temp->Moved();
  } else if (os::Exchange(temp->path(), target.path)) {
    // The old file is under the temporary name now: opened (never when it is not a regular
    // file) for what a writer that still has it open adds, then its name goes.
    temp->Moved();
    if (os::InfoAt(temp->path()).kind == Kind::kRegular) {
      replaced = os::Open(temp->path(), Access::kReadNoLink);
    }
    os::Remove(temp->path());
  } else {
    PutInPlace(*temp, target.path, target.exists, clock);
  }
  os::SyncDirectory(dir);
  // Else the snapshot still holds the old file: what a writer that had it open adds after the
  // swap is read from there once it holds still.
  const os::File* late = replaced.Valid()                            ? &replaced
                         : basis.kind() == FileSnapshot::Kind::kFile ? &SnapshotAccess::File(basis)
                                                                     : nullptr;
  if (late != nullptr) {
    try {
      result.replaced = ReadOnceSettled(*late, options.settleMs, clock);
    } catch (const IoError&) {
      // The new file is in place; only the late lines of the old one could not be read.
    }
  }
  result.status = RewriteResult::Status::kReplaced;
  return result;
}

}  // namespace inkpeek::host
