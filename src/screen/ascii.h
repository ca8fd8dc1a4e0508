#pragma once
// ASCII rules the game's texts and DOS names are read by, whatever the locale: only A-Z have a
// case, and a control byte is one below a blank or DEL.
#include <cstddef>
#include <string>
#include <string_view>

namespace inkpeek {

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

constexpr bool IsControlByte(unsigned char c) {
  return c < 32 || c == 127;
}

// A character that a terminal takes as a control: C0, DEL and C1.
constexpr bool IsControlCharacter(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

}  // namespace inkpeek
