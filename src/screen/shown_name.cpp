#include "screen/shown_name.h"

#include <cstdint>

#include "screen/cp437.h"

namespace inkpeek {
namespace {

// Marks that a host writing names in decomposed form puts after the letter they go on.
bool IsCombiningMark(char32_t ch) {
  return (ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x1AB0 && ch <= 0x1AFF) ||
         (ch >= 0x1DC0 && ch <= 0x1DFF) || (ch >= 0x20D0 && ch <= 0x20FF) ||
         (ch >= 0xFE20 && ch <= 0xFE2F);
}

struct Composed {
  char32_t letter;
  char base;
  char32_t mark;
};

// The accented Latin letters as a letter and one mark; code page 437 holds some of them.
// clang-format off
constexpr Composed kComposed[] = {
    {0xC0, 'A', 0x300}, {0xC1, 'A', 0x301}, {0xC2, 'A', 0x302}, {0xC3, 'A', 0x303},
    {0xC4, 'A', 0x308}, {0xC5, 'A', 0x30A}, {0xC7, 'C', 0x327}, {0xC8, 'E', 0x300},
    {0xC9, 'E', 0x301}, {0xCA, 'E', 0x302}, {0xCB, 'E', 0x308}, {0xCC, 'I', 0x300},
    {0xCD, 'I', 0x301}, {0xCE, 'I', 0x302}, {0xCF, 'I', 0x308}, {0xD1, 'N', 0x303},
    {0xD2, 'O', 0x300}, {0xD3, 'O', 0x301}, {0xD4, 'O', 0x302}, {0xD5, 'O', 0x303},
    {0xD6, 'O', 0x308}, {0xD9, 'U', 0x300}, {0xDA, 'U', 0x301}, {0xDB, 'U', 0x302},
    {0xDC, 'U', 0x308}, {0xDD, 'Y', 0x301},
    {0xE0, 'a', 0x300}, {0xE1, 'a', 0x301}, {0xE2, 'a', 0x302}, {0xE3, 'a', 0x303},
    {0xE4, 'a', 0x308}, {0xE5, 'a', 0x30A}, {0xE7, 'c', 0x327}, {0xE8, 'e', 0x300},
    {0xE9, 'e', 0x301}, {0xEA, 'e', 0x302}, {0xEB, 'e', 0x308}, {0xEC, 'i', 0x300},
    {0xED, 'i', 0x301}, {0xEE, 'i', 0x302}, {0xEF, 'i', 0x308}, {0xF1, 'n', 0x303},
    {0xF2, 'o', 0x300}, {0xF3, 'o', 0x301}, {0xF4, 'o', 0x302}, {0xF5, 'o', 0x303},
    {0xF6, 'o', 0x308}, {0xF9, 'u', 0x300}, {0xFA, 'u', 0x301}, {0xFB, 'u', 0x302},
    {0xFC, 'u', 0x308}, {0xFD, 'y', 0x301}, {0xFF, 'y', 0x308},
};
// clang-format on

// The letter `base` with `mark` on it, or 0.
char32_t Compose(char32_t base, char32_t mark) {
  for (const Composed& c : kComposed)
    if (static_cast<char32_t>(c.base) == base && c.mark == mark) return c.letter;
  return 0;
}

bool IsUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t ch = 0;
    const std::size_t len = DecodeUtf8(bytes, ch);
    if (len == 0) return false;
    bytes.remove_prefix(len);
  }
  return true;
}

// One valid UTF-8 component as cells. A letter and the marks after it are one character on
// the screen.
void AppendUtf8Component(std::string& out, std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t ch = 0;
    bytes.remove_prefix(DecodeUtf8(bytes, ch));
    bool lacking = IsCombiningMark(ch);  // a mark with no letter before it
    while (!bytes.empty()) {
      char32_t mark = 0;
      const std::size_t len = DecodeUtf8(bytes, mark);
      if (!IsCombiningMark(mark)) break;
      bytes.remove_prefix(len);
      const char32_t letter = lacking ? 0 : Compose(ch, mark);
      if (letter == 0) lacking = true;
      ch = letter;
    }
    if (!lacking && ch < 0x80) {
      out += static_cast<char>(ch);
      continue;
    }
    const int cell = lacking ? -1 : UnicodeToCp437(ch);
    out += cell < 0 ? kNameStandIn : static_cast<char>(cell);
  }
}

}  // namespace

std::string ShownName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    const std::size_t sep = name.find_first_of("/\\");
    const std::string_view part = name.substr(0, sep);
    if (IsUtf8(part))
      AppendUtf8Component(out, part);
    else
      out.append(part);
    if (sep == std::string_view::npos) break;
    out += name[sep];
    name.remove_prefix(sep + 1);
  }
  return out;
}

std::optional<std::string> Utf8OfTyped(std::string_view typed) {
  std::string out;
  bool beyondAscii = false;
  for (char c : typed) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    beyondAscii = true;
    AppendUtf8(out, Cp437ToUnicode(byte));
  }
  if (!beyondAscii) return std::nullopt;
  return out;
}

}  // namespace inkpeek
