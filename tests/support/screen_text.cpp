#include "support/screen_text.h"

#include "platform/cp437.h"

namespace inkpeek::testing {

std::string Cp437Glyph(std::uint8_t byte) {
  std::string out;
  platform::AppendUtf8(out, platform::Cp437ToUnicode(byte));
  return out;
}

std::string ScreenText(const ui::Screen& screen) {
  std::string out;
  for (int y = 1; y <= ui::kScreenRows; ++y) {
    for (int x = 1; x <= ui::kScreenCols; ++x)
      platform::AppendUtf8(out, platform::Cp437ToUnicode(screen.At(x, y).ch));
    out += '\n';
  }
  return out;
}

}  // namespace inkpeek::testing
