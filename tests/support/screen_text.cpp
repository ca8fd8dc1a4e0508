/*
 * Turns single bytes or the whole screen into UTF-8 through Cp437ToUnicode and AppendUtf8, walking
 * the cells row by row with coordinates from 1.
 */
#include "support/screen_text.h"

#include "screen/cp437.h"

namespace inkpeek::testing {

std::string Cp437Glyph(std::uint8_t byte) {
  std::string out;
  AppendUtf8(out, Cp437ToUnicode(byte));
  return out;
}

std::string ScreenText(const Screen& screen) {
  std::string out;
  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenCols; ++x) AppendUtf8(out, Cp437ToUnicode(screen.At(x, y).ch));
    out += '\n';
  }
  return out;
}

}  // namespace inkpeek::testing
