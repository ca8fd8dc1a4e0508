/*
 * Folds the search text to lower case once, then copies a line, folded and without colour codes,
 * into one reused buffer where a plain find gives the matches.
 */
#include "viewer/text_search.h"

#include <array>
#include <cstring>

#include "screen/ascii.h"

namespace inkpeek::viewer {
namespace {

constexpr char kBacktick = '`';

constexpr std::array<char, 256> kLower = [] {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[static_cast<std::size_t>(b)] = AsciiLower(static_cast<char>(b));
  }
  return table;
}();

char Lower(char c) {
  // Where char is signed, bytes from 128 up would index below the table without the cast.
  return kLower[static_cast<unsigned char>(c)];
}

}  // namespace

LineSearch::LineSearch(std::string_view text) {
  text_.reserve(text.size());
  for (char c : text) text_ += Lower(c);
}

std::string_view LineSearch::Shown(std::string_view line) const {
  // The whole line, as the viewer shows it to its last column.
  if (shown_.size() < line.size()) shown_.resize(line.size());
  char* out = shown_.data();
  std::size_t n = 0;
  // A backtick goes with the character after it, as StripColourCodes has it.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kBacktick) {
      // "a`4B" becomes "ab"; a backtick that ends the line is dropped alone.
      ++i;
      continue;
    }
    out[n++] = Lower(line[i]);
  }
  // The buffer never shrinks, so n ends the view; the next call overwrites it.
  return std::string_view(out, n);
}

bool LineSearch::Matches(std::string_view line) const {
  if (text_.empty() || line.size() < text_.size()) return false;
  return Shown(line).find(text_) != std::string_view::npos;
}

std::vector<render::ShownRange> LineSearch::Places(std::string_view line) const {
  std::vector<render::ShownRange> places;
  // An empty text would be found again at each step of 0, without end.
  if (text_.empty()) return places;
  const std::string_view shown = Shown(line);
  for (std::size_t at = shown.find(text_); at != std::string_view::npos;
       at = shown.find(text_, at + text_.size())) {
    places.push_back({at, at + text_.size()});
  }
  return places;
}

}  // namespace inkpeek::viewer
