#include "host/text_lines.h"

#include <algorithm>
#include <cstring>

namespace inkpeek::host {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kCr = 13;
constexpr char kLf = 10;

// The line ends of a text: its CRs, and its LFs that do not follow a CR (an LF right after a CR
// belongs to that CR).
struct LineEnds {
  std::size_t crs = 0;
  std::size_t loneLfs = 0;
};

void CountEnd(std::string_view data, std::size_t at, LineEnds& ends) {
  ends.crs += data[at] == kCr ? 1 : 0;
  ends.loneLfs += data[at] == kLf && (at == 0 || data[at - 1] != kCr) ? 1 : 0;
}

// Counted in blocks of a fixed size written so that the compiler makes vector compares of them:
// a byte-by-byte count of a 5 MB log took more time than everything else in opening it.
LineEnds CountLineEnds(std::string_view data) {
  constexpr std::size_t kBlock = 64;  // at most 64 of each: a block's counts fit a byte
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  LineEnds ends;
  std::size_t i = 0;
  if (!data.empty()) CountEnd(data, i++, ends);
  // From the second byte on, the byte before each one is there to look at.
  for (; i + kBlock <= data.size(); i += kBlock) {
    const unsigned char* p = bytes + i;
    const unsigned char* before = p - 1;  // the byte before each one of the block
    unsigned char crs = 0;
    unsigned char loneLfs = 0;
    for (std::size_t j = 0; j < kBlock; ++j) {
      crs += static_cast<unsigned char>(p[j] == kCr);
      loneLfs += static_cast<unsigned char>((p[j] == kLf) & (before[j] != kCr));
    }
    ends.crs += crs;
    ends.loneLfs += loneLfs;
  }
  for (; i < data.size(); ++i) CountEnd(data, i, ends);
  return ends;
}

// The text rules, kept here only: Ctrl-Z ends the text; a line ends at CR LF, at CR and at a
// lone LF; a line keeps its first `maxLine` bytes; a last line without an end is still a line.
// `make(offset, length)` gives each line.
template <typename Line, typename Make>
std::vector<Line> ScanTextLines(std::string_view data, std::size_t maxLine, Make make) {
  std::size_t end = data.find(kCtrlZ);
  if (end != std::string_view::npos) data = data.substr(0, end);
  std::vector<Line> lines;
  if (data.empty()) return lines;
  // Counting the line ends first sizes the list exactly once.
  const LineEnds ends = CountLineEnds(data);
  lines.reserve(ends.crs + ends.loneLfs + 1);
  // The next CR and the next lone LF, each looked for again only once passed, and only in a
  // text that has them: a game's CR LF text is one search a line, as is a Unix tool's LF text.
  const char* text = data.data();
  const std::size_t size = data.size();
  auto next = [text, size](char byte, std::size_t from) {
    const void* at = std::memchr(text + from, byte, size - from);
    return at == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(at) - text);
  };
  std::size_t nextCr = ends.crs > 0 ? next(kCr, 0) : size;
  std::size_t nextLf = ends.loneLfs > 0 ? next(kLf, 0) : size;
  for (std::size_t pos = 0; pos < size;) {
    if (nextCr < pos) nextCr = next(kCr, pos);
    if (nextLf < pos) nextLf = next(kLf, pos);
    const std::size_t at = std::min(nextCr, nextLf);  // the end of the text when neither
    const std::size_t len = at - pos;
    lines.push_back(make(pos, len < maxLine ? len : maxLine));
    pos = at + 1;
    if (at == nextCr && pos < size && text[pos] == kLf) ++pos;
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
