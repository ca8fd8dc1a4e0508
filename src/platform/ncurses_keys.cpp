#include "platform/ncurses_keys.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "platform/cp437.h"

namespace inkpeek::platform {
namespace {

ui::Key Extended(int scan) {
  return ui::Key{0, static_cast<std::uint8_t>(scan)};
}

// The DOS scan code of an extended key that curses reports as a key code.
std::optional<ui::Key> DecodeKeyCode(std::uint32_t code) {
  if (code >= static_cast<std::uint32_t>(KEY_F(1)) &&
      code <= static_cast<std::uint32_t>(KEY_F(10))) {
    return Extended(59 + static_cast<int>(code - KEY_F(1)));
  }
  switch (code) {
    case KEY_UP:
      return Extended(72);
    case KEY_DOWN:
      return Extended(80);
    case KEY_LEFT:
      return Extended(75);
    case KEY_RIGHT:
      return Extended(77);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return Extended(71);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return Extended(79);
    case KEY_PPAGE:
    case KEY_A3:
      return Extended(73);
    case KEY_NPAGE:
    case KEY_C3:
      return Extended(81);
    case KEY_B2:
      return Extended(76);
    case KEY_IC:
      return Extended(82);
    case KEY_DC:
      return Extended(83);
    case KEY_BTAB:
      return Extended(15);
    case KEY_ENTER:
      return ui::Key{13, 0};
    case KEY_BACKSPACE:
      return ui::Key{8, 0};
    default:
      return std::nullopt;
  }
}

// The PC scan code of Alt with this key, or -1.
int AltScan(std::uint32_t ch) {
  static constexpr char kRows[3][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kRowStart[3] = {16, 30, 44};
  if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; kRows[r][i] != '\0'; ++i) {
      if (static_cast<std::uint32_t>(kRows[r][i]) == ch) return kRowStart[r] + i;
    }
  }
  if (ch >= '1' && ch <= '9') return 120 + static_cast<int>(ch - '1');
  if (ch == '0') return 129;
  if (ch == '-') return 130;
  if (ch == '=') return 131;
  return -1;
}

}  // namespace

bool WantsFollower(CursesInput in) {
  return !in.isKeyCode && in.value == 27;
}

DecodedKey DecodeInput(CursesInput in, std::optional<CursesInput> next) {
  if (in.isKeyCode) return {DecodeKeyCode(in.value), false};
  const std::uint32_t c = in.value;
  if (c == 27) {
    // Alt-key comes as ESC and the key in one write, so the key is already waiting if there is
    // one; a lone Esc has already waited out the escape delay.
    if (next && !next->isKeyCode) {
      int scan = AltScan(next->value);
      if (scan >= 0) return {Extended(scan), true};
    }
    return {ui::Key{27, 0}, false};
  }
  if (c == 13 || c == 10) return {ui::Key{13, 0}, false};
  if (c == 127 || c == 8) return {ui::Key{8, 0}, false};
  if (c == 0) return {Extended(3), false};  // Ctrl-@
  if (c < 127) return {ui::Key{static_cast<std::uint8_t>(c), 0}, false};
  int byte = UnicodeToCp437(static_cast<char32_t>(c));
  // A typed picture of a control code must not act as that control key.
  if (byte < 128) return {std::nullopt, false};
  return {ui::Key{static_cast<std::uint8_t>(byte), 0}, false};
}

}  // namespace inkpeek::platform
