#pragma once
// Writers for small game directories made by the tests and the demo: PLAYER.DAT records,
// DOS text files with CR LF line ends, INKPEEK.CFG, and a temporary directory that cleans up
// after itself. Everything is bytes (code page 437), written exactly as given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkpeek::testing {

inline constexpr std::size_t kPlayerRecordSize = 236;
// The handle field: one length byte and room for 20 characters.
inline constexpr std::size_t kHandleFieldSize = 21;
inline constexpr std::size_t kHandleMax = 20;
inline constexpr std::size_t kRealNameOffset = 21;
// The game keeps 50 characters of real name; a longer one is still written on into the bytes
// after it (up to the record's end) so that tests can hand the reader an over-long name.
inline constexpr std::size_t kRealNameFieldMax = 50;
inline constexpr std::size_t kRealNameMax = kPlayerRecordSize - kRealNameOffset - 1;
// Where the bytes after a real name of up to 50 characters begin.
inline constexpr std::size_t kStatsOffset = kRealNameOffset + 1 + kRealNameFieldMax;

struct PlayerRecord {
  std::string handle;    // cut to 20 characters in the record
  std::string realName;  // cut to 214 characters in the record
  // Length bytes as stored, for records a broken or hostile writer left behind. Unset: the
  // length of the characters written. The characters written do not change with them.
  std::optional<std::uint8_t> handleLength{};
  std::optional<std::uint8_t> realNameLength{};
};

// One record of exactly 236 bytes: byte 0 the handle's length, bytes 1-20 its characters
// (zero-filled), byte 21 the real name's length and its characters from byte 22, then a few
// small game-like numbers and zeros.
std::string MakePlayerRecord(const PlayerRecord& record);

// The records one after another, as a whole PLAYER.DAT.
std::string MakePlayerDat(const std::vector<PlayerRecord>& records);

// A player list as text, one record a line: "handle|real name", optionally followed by
// "|handle length byte|real-name length byte" in decimal (either may be left empty). Nothing
// is trimmed. A trailing CR is dropped; empty lines and lines starting with '#' are skipped.
// "\xNN" writes the byte NN (hex) and "\\" a backslash. Throws std::runtime_error naming the
// line on a malformed one.
std::vector<PlayerRecord> ParsePlayerList(std::string_view text);

// Writes bytes to a host path, replacing the file; throws std::runtime_error on failure.
void WriteBytes(const std::string& path, std::string_view bytes);
void WritePlayerDat(const std::string& path, const std::vector<PlayerRecord>& records);

// The lines, each followed by CR LF.
std::string CrLfText(const std::vector<std::string>& lines);

// A line of `n` columns that says where each is: a letter at every tenth (A at 0, B at 10, ...),
// the column's last digit between.
std::string ColumnRuler(std::size_t n);
void WriteTextFile(const std::string& path, const std::vector<std::string>& lines);

// The ten lines of INKPEEK.CFG, written as held (no upper-casing, no trimming), so a test can
// put exactly the bytes it wants on disk.
struct ConfigLines {
  std::string firstName;
  std::string lastName;
  std::string bbsName;
  std::array<std::string, 3> gamePaths;
  std::string editorPath;
  std::array<std::string, 3> gameAliases;
};

// File order: first, last, BBS, path 1-3, editor, alias 1-3; each line ends with CR LF.
std::string MakeConfigText(const ConfigLines& config);

// The first directory above `path` that users other than its owner cannot enter, or "" when
// they can reach it: a test that runs part of itself as another user skips with it.
std::string ClosedToOthers(const std::string& path);

// A fresh directory under the system's temporary directory (/tmp), removed with everything in
// it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path(), the host's separator and relName with its '/' as that separator: the path the
  // program builds for the same file.
  std::string PathOf(std::string_view relName) const;
  // Creates the parent directories as needed; returns the full path.
  std::string WriteFile(std::string_view relName, std::string_view bytes) const;
  std::string WriteTextFile(std::string_view relName, const std::vector<std::string>& lines) const;
  std::string MakeDir(std::string_view relName) const;
  // The whole file; throws std::runtime_error when it cannot be read.
  std::string ReadFile(std::string_view relName) const;
  bool Exists(std::string_view relName) const;
  // Whether names that differ only in case are different files here (not on Windows).
  bool TellsCaseApart() const;

 private:
  std::string path_;
};

}  // namespace inkpeek::testing
