#pragma once
// Code page 437 glyphs: every byte of a cell has a printable stand-in, so no byte of file
// content can reach the terminal as a control character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace inkpeek {

// The glyph of a code page 437 byte: 0 a blank, 1-31 and 127 the PC's pictures, the rest the
// PC's letters, shades and box drawing. Never below 32, never 127, never 128-159.
char32_t Cp437ToUnicode(std::uint8_t byte);

// A printable ASCII stand-in for terminals without Unicode: box lines as + - |, shades and blocks
// as #, letters without their accents, anything else as a close character or '?'.
char Cp437ToAscii(std::uint8_t byte);

// The code page 437 byte showing `ch` (ASCII maps to itself), or -1 when there is none.
int UnicodeToCp437(char32_t ch);

// Appends `ch` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// The UTF-8 character at the start of `bytes`: its length, with the character in `ch`; 0 when the
// bytes there are no character in its shortest form (a surrogate or past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view bytes, char32_t& ch);

}  // namespace inkpeek
