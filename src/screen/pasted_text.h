#pragma once
// Text pasted into the terminal, as a line takes it in: code page 437 glyphs only, so that no
// pasted byte can act as a key.
#include <string>
#include <string_view>

namespace inkpeek {

// The pasted characters in code page 437. A line end (CR LF, CR or LF) and a tab become one
// blank each, since they part words; every other control character is left out, since it shows
// nothing. As when typed, a character without a glyph, or whose glyph is the picture of a
// control code, is left out too.
std::string PastedText(std::u32string_view pasted);

}  // namespace inkpeek
