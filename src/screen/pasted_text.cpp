/*
 * Filters pasted characters in one pass, turning line ends and tabs into blanks before the other
 * controls are dropped.
 */
#include "screen/pasted_text.h"

#include "screen/cp437.h"

namespace inkpeek {

std::string PastedText(std::u32string_view pasted) {
  std::string text;
  for (std::size_t i = 0; i < pasted.size(); ++i) {
    const char32_t c = pasted[i];
    if (c == U'\r' || c == U'\n' || c == U'\t') {
      // CR LF is one line end.
      if (c == U'\r' && i + 1 < pasted.size() && pasted[i + 1] == U'\n') ++i;
      text += ' ';
      continue;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
    const int byte = UnicodeToCp437(c);
    // The lower bound rejects -1 (no glyph) as well as the picture bytes 1-31.
    if (byte >= 0x20 && byte != 0x7F) text += static_cast<char>(byte);
  }
  return text;
}

}  // namespace inkpeek
