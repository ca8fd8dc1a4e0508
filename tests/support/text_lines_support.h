#pragma once
// The lines of an indexed text as strings, for comparing with what the text rules give.
#include <string>
#include <vector>

#include "host/text_lines.h"

namespace inkpeek::testing {

inline std::vector<std::string> LinesOf(const host::TextLines& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) out.emplace_back(text[i]);
  return out;
}

}  // namespace inkpeek::testing
