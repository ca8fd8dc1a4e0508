#include "host/text_lines.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace inkpeek::host {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kCr = 13;
constexpr char kLf = 10;

// How many bytes of `data` are `byte`, eight at a time: a byte-by-byte count of a 5 MB log took
// more time than everything else in opening it.
std::size_t CountByte(std::string_view data, char byte) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(byte);
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data.data() + i, 8);
    const std::uint64_t x = word ^ pattern;  // a zero byte where `byte` was
    // The high bit of each byte that is zero, and of no other: no carry crosses bytes.
    const std::uint64_t zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
    // One bit a found byte, moved to the bottom of its byte; the multiply sums the eight bytes
    // into the top one (std::popcount is a library call without the POPCNT instruction).
    count += static_cast<std::size_t>(((zeros >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; i < data.size(); ++i) count += data[i] == byte ? 1 : 0;
  return count;
}

// The DOS text rules, kept here only: Ctrl-Z ends the text, a line ends at CR and one LF right
// after it is skipped, a lone LF is an ordinary character, a line keeps its first `maxLine`
// bytes, a last line without an end is still a line. `make(offset, length)` gives each line.
template <typename Line, typename Make>
std::vector<Line> ScanTextLines(std::string_view data, std::size_t maxLine, Make make) {
  std::size_t end = data.find(kCtrlZ);
  if (end != std::string_view::npos) data = data.substr(0, end);
  std::vector<Line> lines;
  if (data.empty()) return lines;
  // Every line but the last ends at a CR: counting them first sizes the list exactly once.
  lines.reserve(CountByte(data, kCr) + 1);
  std::size_t pos = 0;
  while (pos < data.size()) {
    const void* cr = std::memchr(data.data() + pos, kCr, data.size() - pos);
    std::size_t lineEnd = cr == nullptr ? data.size() : static_cast<const char*>(cr) - data.data();
    std::size_t len = lineEnd - pos;
    lines.push_back(make(pos, len < maxLine ? len : maxLine));
    pos = lineEnd + 1;
    if (pos < data.size() && data[pos] == kLf) ++pos;
  }
  return lines;
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view data, std::size_t maxLine) {
  return ScanTextLines<std::string>(data, maxLine, [data](std::size_t offset, std::size_t length) {
    return std::string(data.substr(offset, length));
  });
}

TextLines IndexTextLines(std::string data, std::size_t maxLine) {
  // Offsets and lengths then fit in 32 bits.
  if (data.size() > kMaxIndexedText) data.resize(kMaxIndexedText);
  TextLines text;
  text.spans = ScanTextLines<std::pair<std::uint32_t, std::uint32_t>>(
      data, maxLine, [](std::size_t offset, std::size_t length) {
        return std::pair{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
      });
  text.data = std::move(data);
  return text;
}

}  // namespace inkpeek::host
