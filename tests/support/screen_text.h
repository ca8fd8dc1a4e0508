#pragma once
// The cell screen as plain text for people to read: each code page 437 byte as its glyph in
// UTF-8, so box drawing and shades look as the sysop sees them.
#include <cstdint>
#include <string>

#include "screen/screen.h"

namespace inkpeek::testing {

// The UTF-8 form of one code page 437 byte (0 as a blank).
std::string Cp437Glyph(std::uint8_t byte);

// 25 lines of 80 glyphs, each ended by a line feed. Colours are left out.
std::string ScreenText(const Screen& screen);

}  // namespace inkpeek::testing
