// The file algorithms, once for every host, over the primitives of host/os.h.
#include "host/files.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "host/dos_names.h"
#include "host/os.h"
#include "screen/shown_name.h"

namespace inkpeek::host {

using os::Access;
using os::Info;
using os::Kind;

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The open file from its start, whatever its position, up to `limit` bytes. The buffer is sized
// once from the file's size; a file that grows or shrinks meanwhile is still read to its end.
std::string ReadFrom(const os::File& file, std::size_t limit) {
  std::string out;
  const Info info = os::InfoOf(file);
  if (info.size > 0) {
    out.resize(std::min(static_cast<std::uint64_t>(info.size), std::uint64_t{limit}));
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
    const std::size_t n = os::ReadAt(file, got, into, room);
    if (n == 0) break;
    if (into == more) out.append(more, n);
    got += n;
  }
  out.resize(got);
  return out;
}

// Opens a file for reading the way every reader here does: 2 missing, 3 no such directory,
// 5 for anything that is no regular file (a device such as /dev/zero or CON would never end).
os::File OpenForReading(std::string_view name) {
  const std::optional<std::string> path = ResolvePath(name);
  if (!path) throw IoError{os::ResolveParent(name) ? kFileNotFound : kPathNotFound};
  os::OpenFailure why;
  os::File file = os::Open(*path, Access::kRead, &why);
  if (!file.Valid()) throw IoError{why.code};
  if (os::InfoOf(file).kind != Kind::kRegular) throw IoError{kAccessDenied};
  return file;
}

// `name` opened for reading when it is a regular file; nothing when it is missing or is
// something else (a directory, a pipe, a device), also when it turns into one while being
// opened. A file that is there but cannot be opened throws.
os::File OpenIfRegular(std::string_view name) {
  const std::optional<std::string> path = ResolvePath(name);
  // Looked at before the open: opening a device can have effects of its own.
  if (!path || os::InfoAt(*path).kind != Kind::kRegular) return {};
  os::OpenFailure why;
  os::File file = os::Open(*path, Access::kRead, &why);
  if (!file.Valid()) {
    if (why.gone) return {};
    throw IoError{why.code};
  }
  if (os::InfoOf(file).kind != Kind::kRegular) return {};
  return file;
}

FileStamp StampFrom(const Info& info) {
  FileStamp stamp;
  if (info.kind == Kind::kMissing) return stamp;
  stamp.exists = true;
  stamp.device = info.device;
  stamp.inode = info.inode;
  stamp.size = info.size;
  stamp.mtimeNs = info.mtimeNs;
  return stamp;
}

FileKind KindFrom(Kind kind) {
  switch (kind) {
    case Kind::kRegular:
      return FileKind::kRegular;
    case Kind::kDirectory:
      return FileKind::kDirectory;
    case Kind::kOther:
      return FileKind::kOther;
    case Kind::kMissing:
      break;
  }
  return FileKind::kMissing;
}

}  // namespace

bool MaskTakes(std::string_view mask, std::string_view name) {
  if (WildcardMatch(mask, name)) return true;
  const std::string shown = ShownName(name);
  return shown != name && WildcardMatch(mask, shown);
}

bool FileExists(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return false;
  const std::optional<os::Parent> parent = os::ResolveParent(name);
  if (!parent || !HasWildcard(parent->last)) return ResolvePath(name).has_value();
  std::vector<os::Entry> entries;
  if (!os::ReadDirectory(parent->dir, entries)) return false;
  return std::any_of(entries.begin(), entries.end(), [&](const os::Entry& entry) {
    return entry.name != "." && entry.name != ".." && MaskTakes(parent->last, entry.name);
  });
}

std::int64_t FileSize(std::string_view name) {
  const std::optional<std::string> path = ResolvePath(name);
  if (!path) return -1;
  const os::File file = os::Open(*path, Access::kLook);
  if (!file.Valid()) return -1;
  const Info info = os::InfoOf(file);
  if (info.kind == Kind::kMissing || info.kind == Kind::kDirectory || info.size < 0) return -1;
  constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
  return info.size > kMaxSize ? kMaxSize : info.size;
}

bool CanOpenFile(std::string_view name) {
  const std::optional<std::string> path = ResolvePath(name);
  if (!path) return false;
  const os::File file = os::Open(*path, Access::kRead);
  return file.Valid() && os::InfoOf(file).kind == Kind::kRegular;
}

FileKind KindOf(std::string_view name) {
  const std::optional<std::string> path = ResolvePath(name);
  return path ? KindFrom(os::InfoAt(*path).kind) : FileKind::kMissing;
}

bool ListDirectory(std::string_view dir, std::string_view mask, bool includeDirs,
                   std::vector<DirEntry>& out) {
  const std::optional<std::string> path =
      dir.empty() ? std::optional<std::string>(".") : ResolvePath(dir);
  if (!path) return false;
  std::vector<os::Entry> entries;
  if (!os::ReadDirectory(*path, entries)) return false;
  const bool isRoot = os::IsRoot(*path);
  bool sawParent = false;
  for (const os::Entry& found : entries) {
    const std::string& name = found.name;
    // Our own temporary files are no game files, even the one of a replace under way.
    if (name.empty() || name == "." || IsReplaceTempName(name)) continue;
    if (name == "..") {
      if (!includeDirs || isRoot) continue;
      sawParent = true;
    }
    const bool known = found.kind != Kind::kMissing;
    const bool isDir = found.kind == Kind::kDirectory;
    // Devices, pipes and sockets are no game files: reading one could block or never end.
    if (known && !isDir && found.kind != Kind::kRegular) continue;
    if (isDir) {
      if (!includeDirs) continue;
    } else if (!MaskTakes(mask, name)) {
      continue;
    }
    DirEntry entry;
    entry.name = name;
    entry.isDir = isDir;
    entry.size = known && !isDir ? found.size : 0;
    entry.mtime = known ? found.mtime : 0;
    out.push_back(std::move(entry));
  }
  // A file system that lists no ".." still has a parent to walk up to.
  if (includeDirs && !isRoot && !sawParent) {
    DirEntry entry;
    entry.name = "..";
    entry.isDir = true;
    out.insert(out.begin(), std::move(entry));
  }
  return true;
}

std::string ReadWholeFile(std::string_view name) {
  return ReadFrom(OpenForReading(name), kNoLimit);
}

std::vector<std::string> ReadTextLines(std::string_view name, std::size_t maxLine) {
  return SplitTextLines(ReadWholeFile(name), maxLine);
}

TextLines ReadTextLineIndex(std::string_view name, std::size_t maxLine) {
  return IndexTextLines(ReadFrom(OpenForReading(name), kMaxIndexedText), maxLine);
}

std::optional<std::string> TryReadWholeFile(std::string_view name) {
  const os::File file = OpenIfRegular(name);
  if (!file.Valid()) return std::nullopt;
  return ReadFrom(file, kNoLimit);
}

std::optional<TextLines> TryReadTextLineIndex(std::string_view name, std::size_t maxLine) {
  const os::File file = OpenIfRegular(name);
  if (!file.Valid()) return std::nullopt;
  return IndexTextLines(ReadFrom(file, kMaxIndexedText), maxLine);
}

FileStamp StampOf(std::string_view name) {
  const std::optional<std::string> path = ResolvePath(name);
  return path ? StampFrom(os::InfoAt(*path)) : FileStamp{};
}

FileReader::FileReader(std::string_view name)
    : hostPath_(ResolvePath(name).value_or(std::string(name))), file_(OpenIfRegular(name)) {
  if (!file_.Valid()) throw IoError{kFileNotFound};
}

FileReader::~FileReader() = default;

FileStamp FileReader::Stamp() const {
  return StampFrom(os::InfoOf(file_));
}

FileStamp FileReader::StampOfPath() const {
  return StampFrom(os::InfoAt(hostPath_));
}

std::size_t FileReader::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
  return os::ReadAt(file_, offset, into, size);
}

void AppendToFile(std::string_view name, std::string_view bytes) {
  const std::optional<std::string> path = ResolveForWrite(name);
  if (!path) throw IoError{kPathNotFound};
  os::OpenFailure why;
  os::File file = os::Open(*path, Access::kAppend, &why);
  if (!file.Valid()) throw IoError{why.code};
  if (os::InfoOf(file).kind != Kind::kRegular) throw IoError{kAccessDenied};
  os::Write(file, bytes);
  os::Sync(file);
  if (!file.Close()) throw IoError{kDiskWriteError};
}

}  // namespace inkpeek::host
