/*
 * Builds the bytes of game files for tests and a scratch directory to hold them. ParsePlayerList
 * turns a text list into records, which MakePlayerRecord lays out as fixed-size binary and
 * MakePlayerDat joins; CrLfText does the same service for text files and the configuration. Output
 * reaches the disk through WriteBytes, either at a given path or below a TempDir, which makes its
 * directory on construction and deletes it with its contents on destruction. Malformed lists and
 * failed writes throw std::runtime_error.
 */
#include "support/game_fixture.h"

#include "host/files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace inkpeek::testing {

namespace {

namespace fs = std::filesystem;

// Overwrites bytes in place, lowest first, so the record must already reach offset + width. With
// width 2, 0x1234 is stored as 34 12; higher bytes of a larger value are dropped.
void PutLittleEndian(std::string& record, std::size_t offset, std::uint32_t value,
                     std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Numbers of the kind the game keeps after the names (level, hit points, gold, experience),
// taken from the handle so that every record differs but the same input gives the same bytes.
void PutStats(std::string& record, std::string_view handle) {
  // Unsigned arithmetic wraps harmlessly on long handles. For "A" the seed is 7 * 31 + 65 = 282,
  // so the level is 1 + 282 % 12 = 7, hit points are 86 and gold is 282 * 17 = 4794.
  std::uint32_t seed = 7;
  // Read as unsigned char, so that bytes above 127 give the same seed whether or not plain char is
  // signed.
  for (unsigned char c : handle) seed = seed * 31 + c;
  const std::uint32_t level = 1 + seed % 12;
  PutLittleEndian(record, kStatsOffset, level * 11 + 9, 2);           // hit points
  PutLittleEndian(record, kStatsOffset + 2, level * 11 + 9, 2);       // most hit points
  PutLittleEndian(record, kStatsOffset + 4, level * 3 + 2, 2);        // weapon power
  PutLittleEndian(record, kStatsOffset + 6, level * 2 + 1, 2);        // armour power
  PutLittleEndian(record, kStatsOffset + 8, (seed % 900) * 17, 4);    // gold
  PutLittleEndian(record, kStatsOffset + 12, level * level * 97, 4);  // experience
  record[kStatsOffset + 16] = static_cast<char>(level);
  record[kStatsOffset + 17] = static_cast<char>(seed % 2 + 1);  // class
}

std::runtime_error BadLine(std::size_t lineNo, const std::string& why) {
  return std::runtime_error("player list line " + std::to_string(lineNo) + ": " + why);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Runs after the line is split at its bars, so \x7C puts a bar (7 * 16 + 12 = 124) inside a field.
// Likewise \x23 lets a handle begin with # without the line being taken for a comment.
std::string Unescape(std::string_view field, std::size_t lineNo) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
    } else if (i + 1 < field.size() && field[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (i + 3 < field.size() && field[i + 1] == 'x' && HexDigit(field[i + 2]) >= 0 &&
               HexDigit(field[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(field[i + 2]) * 16 + HexDigit(field[i + 3]));
      // Three here and one from the loop step past the four characters of \xNN.
      i += 3;
    } else {
      throw BadLine(lineNo, "a backslash must start \\xNN or \\\\");
    }
  }
  return out;
}

// An empty field means no override, and MakePlayerRecord then stores the real count; "0" is an
// explicit length of zero.
std::optional<std::uint8_t> LengthByte(std::string_view field, std::size_t lineNo) {
  if (field.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') throw BadLine(lineNo, "a length byte must be a decimal number");
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so value never exceeds 255 * 10 + 9 = 2559 and a long run of
    // digits cannot overflow.
    if (value > 255) throw BadLine(lineNo, "a length byte must be at most 255");
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::vector<PlayerRecord> ParsePlayerList(std::string_view text) {
  std::vector<PlayerRecord> records;
  std::size_t lineNo = 0;
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so that errors give the line's number in
    // the text, from 1.
    ++lineNo;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Removed before the empty test, so a blank line ending in CR LF is skipped too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    std::vector<std::string_view> fields;
    for (std::size_t bar; (bar = line.find('|')) != std::string_view::npos;) {
      fields.push_back(line.substr(0, bar));
      line.remove_prefix(bar + 1);
    }
    // What follows the last bar is a field even when empty: "a|b|" has three fields, the third
    // being a length left unset.
    fields.push_back(line);
    if (fields.size() < 2 || fields.size() > 4) {
      throw BadLine(lineNo, "expected handle|real name[|handle length|real-name length]");
    }
    PlayerRecord record;
    record.handle = Unescape(fields[0], lineNo);
    record.realName = Unescape(fields[1], lineNo);
    if (fields.size() > 2) record.handleLength = LengthByte(fields[2], lineNo);
    if (fields.size() > 3) record.realNameLength = LengthByte(fields[3], lineNo);
    records.push_back(std::move(record));
  }
  return records;
}

std::string MakePlayerRecord(const PlayerRecord& record) {
  // Zero-filled first: whatever is not written below, such as the space after a short name, stays
  // zero.
  std::string bytes(kPlayerRecordSize, '\0');
  PutStats(bytes, record.handle);

  const std::size_t handleChars = std::min(record.handle.size(), kHandleMax);
  // The length byte may disagree with the text on purpose: a handle "Ada" with length 200 stores
  // 200, then three letters. Only the text is cut to kHandleMax; an override is stored as given.
  bytes[0] =
      static_cast<char>(record.handleLength.value_or(static_cast<std::uint8_t>(handleChars)));
  std::copy_n(record.handle.begin(), handleChars, bytes.begin() + 1);

  const std::size_t nameChars = std::min(record.realName.size(), kRealNameMax);
  bytes[kRealNameOffset] =
      static_cast<char>(record.realNameLength.value_or(static_cast<std::uint8_t>(nameChars)));
  std::copy_n(record.realName.begin(), nameChars, bytes.begin() + kRealNameOffset + 1);
  return bytes;
}

std::string MakePlayerDat(const std::vector<PlayerRecord>& records) {
  std::string bytes;
  for (const PlayerRecord& record : records) bytes += MakePlayerRecord(record);
  return bytes;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, so that a failure to flush the last bytes is reported as well as a
  // failed open or write.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WritePlayerDat(const std::string& path, const std::vector<PlayerRecord>& records) {
  WriteBytes(path, MakePlayerDat(records));
}

// Columns count from 0, with a letter at each tenth: 12 gives "A123456789B1". The letters start
// again at A after 260 columns.
std::string ColumnRuler(std::size_t n) {
  std::string s;
  for (std::size_t c = 0; c < n; ++c)
    s += c % 10 == 0 ? static_cast<char>('A' + (c / 10) % 26) : static_cast<char>('0' + c % 10);
  return s;
}

std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void WriteTextFile(const std::string& path, const std::vector<std::string>& lines) {
  WriteBytes(path, CrLfText(lines));
}

std::string MakeConfigText(const ConfigLines& config) {
  // The order is the file's format: an empty entry still takes its own line, which keeps the later
  // ones in place.
  return CrLfText({config.firstName, config.lastName, config.bbsName, config.gamePaths[0],
                   config.gamePaths[1], config.gamePaths[2], config.editorPath,
                   config.gameAliases[0], config.gameAliases[1], config.gameAliases[2]});
}

// Returns the nearest directory above path that others cannot pass through, or whose status cannot
// be read; empty if there is none. The path itself is not checked.
std::string ClosedToOthers(const std::string& path) {
  for (fs::path up = fs::path(path).parent_path(); !up.empty(); up = up.parent_path()) {
    std::error_code ec;
    const fs::perms perms = fs::status(up, ec).permissions();
    if (ec || (perms & fs::perms::others_exec) == fs::perms::none) return up.string();
    // The root is its own parent, so without this the loop would not end.
    if (up == up.root_path()) break;
  }
  return "";
}

// A fresh directory under the system's temporary directory, named at random; made with the
// standard library alone, so that the same fixtures serve the Windows tests.
TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Short: a viewer test shows the whole path of a file in it on the status bar.
    char name[40];
    // The mask keeps 24 bits, six hex digits, for a name of 14 characters.
    std::snprintf(name, sizeof name, "inkpeek-%06llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFull));
    std::error_code ec;
    // False also when the name already exists, so a directory left by another run is not adopted;
    // the next attempt draws a new name.
    if (fs::create_directory(base / name, ec)) {
      path_ = (base / name).generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have left a read-only directory behind; make it writable so it can go.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      // Done before the iterator advances, since that is when it opens this directory to go into
      // it.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::string TempDir::PathOf(std::string_view relName) const {
  std::string out = path_ + host::kPathSeparator;
  for (char c : relName) out += c == '/' ? host::kPathSeparator : c;
  return out;
}

std::string TempDir::WriteFile(std::string_view relName, std::string_view bytes) const {
  const std::string full = PathOf(relName);
  // Makes the missing parents, so a test can write "A/B.TXT" without calling MakeDir first.
  fs::create_directories(fs::path(full).parent_path());
  WriteBytes(full, bytes);
  return full;
}

std::string TempDir::WriteTextFile(std::string_view relName,
                                   const std::vector<std::string>& lines) const {
  return WriteFile(relName, CrLfText(lines));
}

std::string TempDir::MakeDir(std::string_view relName) const {
  const std::string full = PathOf(relName);
  fs::create_directories(full);
  return full;
}

std::string TempDir::ReadFile(std::string_view relName) const {
  const std::string full = PathOf(relName);
  std::ifstream in(full, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + full);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + full);
  return bytes;
}

bool TempDir::Exists(std::string_view relName) const {
  std::error_code ignored;
  return fs::exists(PathOf(relName), ignored);
}

// Asks the file system itself: writes a lower-case probe, looks for it in upper case, then removes
// it.
bool TempDir::TellsCaseApart() const {
  WriteFile("case-probe", "");
  const bool apart = !Exists("CASE-PROBE");
  std::error_code ignored;
  fs::remove(PathOf("case-probe"), ignored);
  return apart;
}

}  // namespace inkpeek::testing
