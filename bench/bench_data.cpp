/*
 * Produces the benchmark inputs as fixed functions of their arguments: log lines, a directory of
 * filler files, a player file and a configuration. Each random input starts its own seeded
 * generator, so no state passes from one call to another. Within a call the generator goes by
 * reference through successive line builders, which makes the text depend on the order of the
 * draws. Log lines carry backtick codes and no line ends; two converters then turn the same lines
 * into the game's form or a pager's.
 */
#include "bench_data.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "render/colour_text.h"
#include "support/game_fixture.h"

namespace inkpeek::bench {
namespace {

// A small fixed-seed generator, so the inputs are the same on every run and every machine.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. The low bits of
    // such a generator repeat quickly, so the shift drops the lowest eight; Pick takes a remainder
    // and would otherwise show short cycles.
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& from) {
    return from[Next() % N];
  }

 private:
  std::uint32_t state_;
};

constexpr std::array<std::string_view, 16> kNames = {
    "Grimwald",   "Sable",      "Old Thornby", "Lady Wren",   "Bran the Red", "Mossfoot",
    "Ivy Hollow", "Kettleburn", "Dusk",        "Marrow",      "Tamsin",       "Quillon",
    "Ashe",       "Gilly Pike", "Rook",        "Hobb Fenwick"};
constexpr std::array<std::string_view, 10> kDeeds = {
    "ambushed", "defeated",   "was slain by", "bought a drink for",
    "insulted", "challenged", "flirted with", "robbed",
    "healed",   "outran"};
constexpr std::array<std::string_view, 10> kPlaces = {
    "on the mill road", "in the forest", "behind the inn", "at the smithy",    "near the ridge",
    "by the old well",  "in the tavern", "at the market",  "under the bridge", "outside the gate"};
constexpr std::array<std::string_view, 8> kTails = {
    "and left laughing.", "for 400 gold.",    "before dawn.",    "without a word.",
    "twice, to be sure.", "and took a ring.", "in plain sight.", "and lost a boot."};
// Foreground colours the game's logs use most: green text, bright names, white headings.
constexpr std::array<char, 6> kNameCodes = {'0', '!', '$', '%', '#', '@'};

std::string LogLine(Dice& dice, std::size_t index) {
  // Indices 3, 7, 11 and so on become separators and draw nothing. With three heading lines in
  // front, the first generated line is a separator.
  if (index % 4 == 3) return "`2                                   -`0=`2-";
  std::string line = "  `";
  // Each draw is a statement of its own, which fixes their order; reordering them changes every
  // later line too.
  line += dice.Pick(kNameCodes);
  line += dice.Pick(kNames);
  line += " `2";
  line += dice.Pick(kDeeds);
  line += " `";
  line += dice.Pick(kNameCodes);
  line += dice.Pick(kNames);
  line += " `2";
  line += dice.Pick(kPlaces);
  line += " `7";
  line += dice.Pick(kTails);
  return line;
}

// DOS colour number to the ANSI foreground parameter (DOS 1 is blue, ANSI 1 is red).
int AnsiForeground(int dos) {
  // Red and blue trade places as bits 0 and 2 swap: DOS 4 gives 1, DOS 3 gives 6. Bit 3 selects
  // the bright range, so DOS 12 becomes 91.
  static constexpr std::array<int, 8> kOrder = {0, 4, 2, 6, 1, 5, 3, 7};
  int base = kOrder[dos & 7];
  return (dos & 8) ? 90 + base : 30 + base;
}

}  // namespace

std::vector<std::string> MakeLogLines(std::size_t count) {
  // Reseeding on each call makes a shorter log a prefix of a longer one.
  Dice dice(20261222);
  std::vector<std::string> lines;
  lines.reserve(count);
  lines.push_back("`2                  -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  lines.push_back("`%                       Daily Happenings in Thornwick Vale");
  lines.push_back("`2                  -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  while (lines.size() < count) lines.push_back(LogLine(dice, lines.size()));
  // The headings go in unconditionally, so a count below three is trimmed here.
  lines.resize(count);
  return lines;
}

std::vector<std::string> MakeLogLinesOfSize(std::size_t bytes) {
  Dice dice(5);
  std::vector<std::string> lines = MakeLogLines(3);
  std::size_t size = 0;
  // The 2 stands for the CR LF that GameText adds to each line.
  for (const std::string& l : lines) size += l.size() + 2;
  // Stops at the first line that reaches the target, so the result may overshoot by part of a line
  // and never holds fewer than the three headings.
  while (size < bytes) {
    lines.push_back(LogLine(dice, lines.size()));
    size += lines.back().size() + 2;
  }
  return lines;
}

std::string GameText(const std::vector<std::string>& lines) {
  return testing::CrLfText(lines);
}

std::string AnsiText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      // A code takes two characters and prints neither, even when it has no colour. A backtick
      // ending the line has no partner and is copied as text.
      if (line[i] == '`' && i + 1 < line.size()) {
        int colour = render::CodeColour(line[i + 1], false);
        if (colour >= 0) out += "\x1b[" + std::to_string(AnsiForeground(colour)) + "m";
        ++i;
        continue;
      }
      out += line[i];
    }
    out += '\n';
  }
  return out;
}

void WriteManyFiles(const std::string& dir, int count) {
  static constexpr std::array<std::string_view, 6> kStems = {"MAIL",  "LOG",  "BAK",
                                                             "SCORE", "NEWS", "OLD"};
  static constexpr std::array<std::string_view, 4> kExts = {"DAT", "TXT", "BAK", "LOG"};
  std::filesystem::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    char name[32];
    // The number keeps names distinct. Dividing by 7 shifts the extension against the stem: i = 8
    // gives BAK8.TXT with 396 bytes.
    std::snprintf(name, sizeof name, "%.5s%d.%.3s", kStems[i % kStems.size()].data(), i,
                  kExts[(i / 7) % kExts.size()].data());
    std::string text(static_cast<std::size_t>(100 + (i * 37) % 9000), 'x');
    testing::WriteBytes(dir + "/" + name, text);
  }
}

std::string MakeFullPlayerDat(int count) {
  Dice dice(255);
  std::vector<testing::PlayerRecord> records;
  for (int i = 0; i < count; ++i) {
    testing::PlayerRecord r;
    std::string name(dice.Pick(kNames));
    // The index keeps handles distinct when a name is drawn twice.
    r.handle = "`" + std::string(1, dice.Pick(kNameCodes)) + name.substr(0, 12) + std::to_string(i);
    r.realName = "Player " + std::to_string(i) + " of Thornwick Vale";
    records.push_back(r);
  }
  return testing::MakePlayerDat(records);
}

std::string MakeBenchConfig(const std::string& gameDir) {
  testing::ConfigLines config;
  config.firstName = "Ada";
  config.lastName = "Brightwater";
  config.bbsName = "The Lantern Post BBS";
  // The path is stored as given, so a relative one stays relative.
  config.gamePaths = {gameDir, "", ""};
  config.editorPath = "true";
  config.gameAliases = {"Bench Realm", "", ""};
  return testing::MakeConfigText(config);
}

}  // namespace inkpeek::bench
