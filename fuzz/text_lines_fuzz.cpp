// The text-file reader on arbitrary bytes, checked against a byte-by-byte reading of the text
// rules: CR LF, CR and a lone LF each end a line, Ctrl-Z ends the text, a long line keeps its
// first characters. The line index must give the same lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/text_lines.h"

namespace {

std::vector<std::string> ReadByteByByte(std::string_view data, std::size_t maxLine) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // characters seen since the last line end
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == 26) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      continue;
    }
    open = true;
    if (line.size() < maxLine) line += c;
  }
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the receiving string's size: 0 (degenerate) up to 255.
  const std::size_t maxLine = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> lines = inkpeek::host::SplitTextLines(text, maxLine);
  if (lines != ReadByteByByte(text, maxLine)) std::abort();
  for (const std::string& line : lines) {
    if (line.size() > maxLine) std::abort();
    if (line.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string::npos) std::abort();
  }
  const inkpeek::host::TextLines index = inkpeek::host::IndexTextLines(std::string(text), maxLine);
  if (index.size() != lines.size()) std::abort();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (index[i] != lines[i]) std::abort();
  return 0;
}
