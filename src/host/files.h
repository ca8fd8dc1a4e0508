#pragma once
// The host file system seen through DOS names. Every name the program builds (game paths,
// "MAIL*.DAT", "INKPEEK.CFG") goes through the resolver here: both '/' and '\' separate
// components, and a component missing as written is matched case-insensitively (ASCII) against
// the entries of its directory, the first in byte order winning.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/clock.h"
#include "host/io_error.h"
#include "host/open_file.h"
#include "host/text_lines.h"

namespace inkpeek::host {

// The separator the program puts between a directory and a name; both are read on every host.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// A slash or a backslash: both separate the components of a name on every host.
bool IsSeparator(char c);

// What follows the last separator of `name` (all of it when it has none).
std::string_view LastComponent(std::string_view name);

// The host path of an existing file or directory, or nothing.
std::optional<std::string> ResolvePath(std::string_view name);

// The host path to create or replace `name` at: the directory part resolved as above, the last
// component an existing case-insensitive match or else as written. Nothing when the directory
// part does not exist.
std::optional<std::string> ResolveForWrite(std::string_view name);

// DOS wildcards, case-insensitive: '*' any run, '?' one character; "*.*" matches every name,
// names without a dot too.
bool WildcardMatch(std::string_view mask, std::string_view name);
// The mask as the sysop types it, in code page 437, on a name as the host holds it: matched by
// the name's bytes or by the characters the screen shows for it (ShownName), so that a typed
// letter beyond ASCII finds the UTF-8 name it shows in.
bool MaskTakes(std::string_view mask, std::string_view name);

// A file or directory matches `name`, whose last component may hold wildcards.
bool FileExists(std::string_view name);

// Size in bytes; -1 when missing or not openable. Sizes past 32 bits saturate.
std::int64_t FileSize(std::string_view name);

// Opens the file for reading and closes it at once.
bool CanOpenFile(std::string_view name);

// What `name` is on disk, links followed; nothing is opened, so a FIFO cannot hang the caller.
enum class FileKind { kMissing, kRegular, kDirectory, kOther };
FileKind KindOf(std::string_view name);

// Makes `dir` (a host path, used as given) the working directory. On failure returns false and
// the system's reason in `reason`.
bool ChangeDirectory(const std::string& dir, std::string& reason);

// Standard output is a terminal.
bool StandardOutputIsTerminal();

// The name as the host writes it: each '/' or '\' the host's separator. For what the screens
// show; the resolver takes both anyway.
std::string ShownPath(std::string_view name);

// The name with its "." and ".." components worked out into the directories they stand for
// (from the root, as the host finds them), so that a screen names a directory by its name;
// the name as given when it has no such component or they lead nowhere.
std::string NamedPath(std::string_view name);

struct DirEntry {
  std::string name;  // as on disk
  bool isDir = false;
  std::int64_t size = 0;
  std::time_t mtime = 0;
};

// The entries of directory `dir` whose names MaskTakes (directories only when
// `includeDirs`, and then all of them whatever the mask, so that a picker can walk the tree;
// "." never, ".." when `includeDirs` and `dir` is not the root, never a temporary file of a
// replace).
// In directory order. Returns false when the directory cannot be read.
bool ListDirectory(std::string_view dir, std::string_view mask, bool includeDirs,
                   std::vector<DirEntry>& out);

// Reads a whole file; throws IoError (2 when missing, 5 when denied, 100 on a read error).
std::string ReadWholeFile(std::string_view name);

// ReadWholeFile + SplitTextLines.
std::vector<std::string> ReadTextLines(std::string_view name, std::size_t maxLine);

// As ReadWholeFile, but nothing when no file is there to read: the name is missing, or is a
// directory, a pipe or a device (as KindOf sees it, also when it changes while being opened).
// An error reading a file that is there still throws.
std::optional<std::string> TryReadWholeFile(std::string_view name);

// Reads a file as ReadWholeFile does (no more than IndexTextLines keeps) and indexes it.
TextLines ReadTextLineIndex(std::string_view name, std::size_t maxLine);

// ReadTextLineIndex with the missing cases of TryReadWholeFile.
std::optional<TextLines> TryReadTextLineIndex(std::string_view name, std::size_t maxLine);

// What identifies one version of a file on disk.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(std::string_view name);

// A file kept open to be read in pieces: a caller can look at keys between two pieces of a
// log of hundreds of megabytes, and read on from where it stopped once the file has grown.
class FileReader {
 public:
  // Opens `name`. No file there to read (missing, or a directory, a pipe or a device) throws
  // IoError 2; a file that cannot be opened throws as ReadWholeFile does.
  explicit FileReader(std::string_view name);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // The open file as it is now (its size grows as it is written to).
  FileStamp Stamp() const;
  // What the path it was opened by names now, with one look at the file system: another file
  // once it has been replaced, nothing once it has been removed.
  FileStamp StampOfPath() const;
  // Up to `size` bytes from `offset` into `into`; fewer only at the end of the file. Throws
  // IoError (100) when the read fails.
  std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t size) const;

 private:
  std::string hostPath_;
  os::File file_;
};

// Replaces the file safely: writes a temporary file in the same directory, flushes and syncs it,
// gives it the old file's mode (and owner where allowed), renames it over the old one and syncs
// the directory. Failures throw IoError (101 on a write error, 5 when denied, 3 when the
// directory is missing) and leave the old file whole and no temporary file behind.
void ReplaceFile(std::string_view name, std::string_view contents);

// The name of a temporary file of a replace: ".inkpeek.<pid>.<six characters>". The file lists
// do not show such names; a replace in a directory first removes the ones there that no live
// process is writing (left by a run that was killed).
bool IsReplaceTempName(std::string_view name);

// A file as read for a rewrite, kept open until the rewrite is done, so that what another
// program writes into it meanwhile can still be read after it has been replaced.
class FileSnapshot {
 public:
  enum class Kind { kMissing, kFile, kDirectory, kOther };  // kOther: a FIFO, device or socket

  FileSnapshot() = default;
  FileSnapshot(FileSnapshot&& other) noexcept = default;
  FileSnapshot& operator=(FileSnapshot&& other) noexcept = default;
  FileSnapshot(const FileSnapshot&) = delete;
  FileSnapshot& operator=(const FileSnapshot&) = delete;
  ~FileSnapshot() = default;

  Kind kind() const { return kind_; }
  // The whole file (kFile only).
  const std::string& bytes() const { return bytes_; }
  // Nothing about the file changed while it was read: its bytes are one version of it.
  bool steady() const { return steady_; }
  // How long before the read the file was last changed, by the wall clock of the snapshot's
  // clock, in milliseconds.
  std::int64_t ageMs() const { return ageMs_; }

 private:
  friend struct SnapshotAccess;
  Kind kind_ = Kind::kMissing;
  std::string bytes_;
  bool steady_ = true;
  std::int64_t ageMs_ = 0;
  os::File file_;  // kFile: the file read, shared for deleting so that it can be replaced
  std::string path_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

// Reads `name` for a rewrite. A missing file, a directory, a FIFO or a device is reported by its
// kind without being read (a FIFO is never opened); a file that cannot be read throws IoError.
FileSnapshot TakeSnapshot(std::string_view name, Clock& clock = SystemClock());

// Watches the file `basis` read for `ms` milliseconds: true when meanwhile it was only ever
// added to, never made shorter and never replaced under its name (a game appending to a board
// rather than rewriting it). Time is `clock`'s.
bool OnlyGrowsFor(const FileSnapshot& basis, int ms, Clock& clock = SystemClock());

struct RewriteOptions {
  // A directory that cannot hold a temporary file, around a file we may write: the file is
  // written over in place, flushed and synced (a crash in the middle leaves it torn).
  bool inPlaceWhenNoTemporary = false;
  // After the swap, how long the replaced file must stay unchanged before it is read for what a
  // writer that still had it open added.
  int settleMs = 10;
  // Whose time the waits take (nothing: the machine's).
  Clock* clock = nullptr;
};

struct RewriteResult {
  enum class Status {
    kReplaced,         // the new file is in place, swapped in whole
    kReplacedInPlace,  // written over the old file (RewriteOptions::inPlaceWhenNoTemporary)
    kChanged,          // the file is no longer what the snapshot read: nothing was written
  };
  Status status = Status::kChanged;
  // Whole lines another writer appended after the snapshot and before the swap: the new file
  // holds them, as they were written, after `contents`.
  std::string appended;
  // The file that was replaced, read once it held still after the swap: when it holds more than
  // the snapshot plus `appended`, a writer that had it open added that too late for the new
  // file. Nothing when no regular file was replaced.
  std::optional<std::string> replaced;
};

// Replaces `name` by `contents` as ReplaceFile does, provided it is still the file `basis` read:
// the same file with the same bytes or, when those end with a line end, with whole lines
// appended (which the new file then takes over). The check is made after the new file is synced
// and right before it is swapped in (where the host can swap two names atomically, the old file
// is kept under the temporary name for the read of `replaced`). A missing `basis` must still be
// missing. A FIFO or device at the name is replaced by the new file without being opened.
// Failures throw IoError as ReplaceFile does; kChanged leaves everything as it was.
RewriteResult RewriteIfUnchanged(std::string_view name, const FileSnapshot& basis,
                                 std::string_view contents, const RewriteOptions& options = {});

// Adds `bytes` at the end of the file (created when missing), in one write, synced. Throws
// IoError.
void AppendToFile(std::string_view name, std::string_view bytes);

}  // namespace inkpeek::host
