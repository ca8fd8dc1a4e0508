#include "render/title_art.h"

#include <algorithm>
#include <cstddef>

namespace inkpeek::render {
namespace {

struct Glyph {
  char32_t unicode;
  unsigned char cp437;
};

// The box-drawing characters the art uses.
constexpr Glyph kGlyphs[] = {
    {U'\u2502', 0xB3}, {U'\u2500', 0xC4}, {U'\u250C', 0xDA}, {U'\u2510', 0xBF},  // │ ─ ┌ ┐
    {U'\u2514', 0xC0}, {U'\u2518', 0xD9}, {U'\u2551', 0xBA}, {U'\u2550', 0xCD},  // └ ┘ ║ ═
    {U'\u2554', 0xC9}, {U'\u2557', 0xBB}, {U'\u255A', 0xC8}, {U'\u255D', 0xBC},  // ╔ ╗ ╚ ╝
};

consteval char Cp437(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (const Glyph& g : kGlyphs)
    if (g.unicode == c) return static_cast<char>(g.cp437);
  throw "a character of the title art has no code page 437 form here";
}

// The art is written in UTF-8 so that it reads here as it looks on the screen; this turns it
// into code page 437 bytes while compiling.
template <std::size_t N>
struct ArtText {
  char bytes[N]{};
  std::size_t size = 0;

  consteval ArtText(const char8_t (&utf8)[N]) {
    for (std::size_t i = 0; i + 1 < N;) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      bytes[size++] = Cp437(c);
      i += length;
    }
  }
  constexpr std::string_view View() const { return {bytes, size}; }
};

// Layout: a blue panel over columns 7-72, rows 4-21, lit from the upper left (bright upper and
// left edges, black lower and right ones); a caption box on rows 5-7; the name in hollow
// double-line letters on rows 8-15; row 16 free for the version line; a credits box set into
// the panel on rows 17-20. Rows 1-3 and 22-25 stay black, and the last cell is never written.
// Each part ends by saving the cursor and the next one starts by restoring it.

// clang-format off

// Cleared to black. The upper edge, then each row's left edge with the panel's blue cleared
// out to the right of it (the right end is made black again in the next part).
constexpr ArtText kPart1{
    u8"\x1b[0;40m\x1b[2J"
    u8"\x1b[4;7H\x1b[1;37;44m┌────────────────────────────────────────────────────────────────┐"
    u8"\x1b[5;7H"
    u8"│\x1b[K\n\b│\x1b[K\n\b│\x1b[K\n\b│\x1b[K\n\b"    // rows 5-8
    u8"│\x1b[K\n\b│\x1b[K\n\b│\x1b[K\n\b│\x1b[K\n\b"    // rows 9-12
    u8"│\x1b[K\n\b│\x1b[K\n\b│\x1b[K\n\b│\x1b[K\n\b"    // rows 13-16
    u8"│\x1b[K\n\b│\x1b[K\n\b│\x1b[K\n\b│\x1b[K\n\b"    // rows 17-20
    u8"└\x1b[s"};

// The dark lower and right edges, and black again to the right of the panel.
constexpr ArtText kPart2{
    u8"\x1b[u\x1b[0;30;44m────────────────────────────────────────────────────────────────┘"
    u8"\x1b[5;72H"
    u8"│\n\b│\n\b│\n\b│\n\b│\n\b│\n\b│\n\b│\n\b"    // rows 5-12
    u8"│\n\b│\n\b│\n\b│\n\b│\n\b│\n\b│\n\b│\n\b"    // rows 13-20
    u8"\x1b[5;73H\x1b[40m"
    u8"\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n"    // rows 5-12
    u8"\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n"    // rows 13-20
    u8"\x1b[s"};

// The caption: the game's title in the possessive, its initials in light green.
constexpr ArtText kPart3{
    u8"\x1b[u\x1b[1;36;44m"
    u8"\x1b[5;23H┌────────────────────────────┐"
    u8"\x1b[6;23H│ "
    u8"\x1b[32mL\x1b[33megend \x1b[32mO\x1b[33mf \x1b[32mT\x1b[33mhe "
    u8"\x1b[32mR\x1b[33med \x1b[32mD\x1b[33mragon's \x1b[36m│"
    u8"\x1b[7;23H└────────────────────────────┘"
    u8"\x1b[s"};

// The first part of the name in white. Each row starts from column 1 and steps right to the
// row's first stroke.
constexpr ArtText kPart4{
    u8"\x1b[u\x1b[37m\x1b[8;10H"
    u8"╔═══╗ ╔═╗   ╔═╗ ╔═╗   ╔═╗"
    u8"\r\n\x1b[9C╚╗ ╔╝ ║ ╚╗  ║ ║ ║ ║  ╔╝╔╝"
    u8"\r\n\x1b[10C║ ║  ║  ╚╗ ║ ║ ║ ║ ╔╝╔╝"
    u8"\r\n\x1b[10C║ ║  ║ ╔╗╚╗║ ║ ║ ╚═╝╔╝"
    u8"\r\n\x1b[10C║ ║  ║ ║╚╗╚╝ ║ ║ ╔═╗╚╗"
    u8"\r\n\x1b[10C║ ║  ║ ║ ╚╗  ║ ║ ║ ╚╗╚╗"
    u8"\r\n\x1b[9C╔╝ ╚╗ ║ ║  ╚╗ ║ ║ ║  ╚╗╚╗"
    u8"\r\n\x1b[9C╚═══╝ ╚═╝   ╚═╝ ╚═╝   ╚═╝"
    u8"\x1b[s"};

// The second part in light red, rows 8-11 ...
constexpr ArtText kPart5{
    u8"\x1b[u\x1b[31m\x1b[8;37H"
    u8"╔═════╗  ╔═════╗ ╔═════╗ ╔═╗   ╔═╗"
    u8"\r\n\x1b[36C║ ╔══╗╚╗ ║ ╔═══╝ ║ ╔═══╝ ║ ║  ╔╝╔╝"
    u8"\r\n\x1b[36C║ ║  ║ ║ ║ ║     ║ ║     ║ ║ ╔╝╔╝"
    u8"\r\n\x1b[36C║ ╚══╝╔╝ ║ ╚══╗  ║ ╚══╗  ║ ╚═╝╔╝"
    u8"\x1b[s"};

// ... and rows 12-15.
constexpr ArtText kPart6{
    u8"\x1b[u"
    u8"\r\n\x1b[36C║ ╔═══╝  ║ ╔══╝  ║ ╔══╝  ║ ╔═╗╚╗"
    u8"\r\n\x1b[36C║ ║      ║ ║     ║ ║     ║ ║ ╚╗╚╗"
    u8"\r\n\x1b[36C║ ║      ║ ╚═══╗ ║ ╚═══╗ ║ ║  ╚╗╚╗"
    u8"\r\n\x1b[36C╚═╝      ╚═════╝ ╚═════╝ ╚═╝   ╚═╝"
    u8"\x1b[s"};

// The credits box, lit the other way round so that it looks set in: its upper edge and the
// first line.
constexpr ArtText kPart7{
    u8"\x1b[u\x1b[0;30;44m"
    u8"\x1b[17;14H┌────────────────────────────────────────────────┐"
    u8"\x1b[18;14H│\x1b[1;36m\x1b[8CA sysop's window into the realm"
    u8"\x1b[37m\x1b[9C│"
    u8"\x1b[s"};

// The second line and the lower edge. Blue stays in force for the version line.
constexpr ArtText kPart8{
    u8"\x1b[u\x1b[0;30;44m"
    u8"\x1b[19;14H│\x1b[37m\x1b[7CMail, boards and logs at a glance"
    u8"\x1b[1;37m\x1b[8C│"
    u8"\x1b[20;14H\x1b[0;30;44m└\x1b[1;37m────────────────────────────────────────────────┘"};

// clang-format on

}  // namespace

constexpr std::array<std::string_view, 8> TitleText{
    kPart1.View(), kPart2.View(), kPart3.View(), kPart4.View(),
    kPart5.View(), kPart6.View(), kPart7.View(), kPart8.View(),
};

static_assert(std::ranges::all_of(TitleText, [](std::string_view s) { return s.size() <= 255; }),
              "each string of the title art holds at most 255 characters");

}  // namespace inkpeek::render
