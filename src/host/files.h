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

#include "host/io_error.h"
#include "host/text_lines.h"

namespace inkpeek::host {

constexpr char kPathSeparator = '/';

// The host path of an existing file or directory, or nothing.
std::optional<std::string> ResolvePath(std::string_view name);

// The host path to create or replace `name` at: the directory part resolved as above, the last
// component an existing case-insensitive match or else as written. Nothing when the directory
// part does not exist.
std::optional<std::string> ResolveForWrite(std::string_view name);

// DOS wildcards, case-insensitive: '*' any run, '?' one character; "*.*" matches every name,
// names without a dot too.
bool WildcardMatch(std::string_view mask, std::string_view name);

// A file or directory matches `name`, whose last component may hold wildcards.
bool FileExists(std::string_view name);

// Size in bytes; -1 when missing or not openable. Sizes past 32 bits saturate.
std::int64_t FileSize(std::string_view name);

// Opens the file for reading and closes it at once.
bool CanOpenFile(std::string_view name);

struct DirEntry {
  std::string name;  // as on disk
  bool isDir = false;
  std::int64_t size = 0;
  std::time_t mtime = 0;
};

// The entries of directory `dir` whose names match `mask` (directories only when
// `includeDirs`, and then all of them whatever the mask, so that a picker can walk the tree;
// "." never, ".." when `includeDirs` and `dir` is not the root).
// In directory order. Returns false when the directory cannot be read.
bool ListDirectory(std::string_view dir, std::string_view mask, bool includeDirs,
                   std::vector<DirEntry>& out);

// Reads a whole file; throws IoError (2 when missing, 5 when denied, 100 on a read error).
std::string ReadWholeFile(std::string_view name);

// ReadWholeFile + SplitTextLines.
std::vector<std::string> ReadTextLines(std::string_view name, std::size_t maxLine);

// Reads a file as ReadWholeFile does (no more than IndexTextLines keeps) and indexes it.
TextLines ReadTextLineIndex(std::string_view name, std::size_t maxLine);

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

// Replaces the file safely: writes a temporary file in the same directory, flushes and syncs it,
// gives it the old file's mode (and owner where allowed), renames it over the old one and syncs
// the directory. When `expected` is given and the file no longer matches it just before the
// rename, nothing is replaced, the temporary file is removed and false is returned.
// Failures throw IoError (101 on a write error, 5 when denied, 3 when the directory is missing)
// and leave the old file whole and no temporary file behind.
bool ReplaceFile(std::string_view name, std::string_view contents,
                 const FileStamp* expected = nullptr);

}  // namespace inkpeek::host
