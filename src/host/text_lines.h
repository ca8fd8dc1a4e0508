#pragma once
// The text-file rules on bytes already read: where lines end, how long they may be.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inkpeek::host {

// Splits text into lines: a line ends at CR LF, at CR and at LF (files saved by Unix tools end
// their lines with LF alone), Ctrl-Z ends the text, a line longer than `maxLine` keeps its first
// `maxLine` bytes and the rest of that line is skipped, a last line without an end is still a
// line.
std::vector<std::string> SplitTextLines(std::string_view data, std::size_t maxLine);

// The lines of a text held as the text's bytes once plus where each line lies in them (offset
// and length), for texts too big to copy line by line. Same lines as SplitTextLines.
struct TextLines {
  std::string data;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;

  std::size_t size() const { return spans.size(); }
  std::string_view operator[](std::size_t i) const {
    return std::string_view(data.data() + spans[i].first, spans[i].second);
  }
};

// The most bytes a TextLines holds: its offsets and lengths are 32 bits.
inline constexpr std::size_t kMaxIndexedText = 0xFFFFFFFFu;

// Indexes `data` by the rules of SplitTextLines. A text of 4 GiB or more keeps its first
// 4 GiB less one byte, so that offsets and lengths fit in 32 bits.
TextLines IndexTextLines(std::string data, std::size_t maxLine);

}  // namespace inkpeek::host
