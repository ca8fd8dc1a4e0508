// The real terminal's key decoding on arbitrary curses input: every result is a DOS key pair
// the program knows (a character with scan 0, or 0 and a known scan code), a typed picture of a
// control code never acts as that control key, and only Esc takes the input after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/ncurses_keys.h"

namespace {

bool KnownScan(int scan) {
  if (scan >= 59 && scan <= 68) return true;    // F1-F10
  if (scan >= 16 && scan <= 25) return true;    // Alt Q-P
  if (scan >= 30 && scan <= 38) return true;    // Alt A-L
  if (scan >= 44 && scan <= 50) return true;    // Alt Z-M
  if (scan >= 120 && scan <= 131) return true;  // Alt 1-0, -, =
  switch (scan) {
    case 3:
    case 15:
    case 71:
    case 72:
    case 73:
    case 75:
    case 76:
    case 77:
    case 79:
    case 80:
    case 81:
    case 82:
    case 83:
      return true;
    default:
      return false;
  }
}

inkpeek::platform::CursesInput Take(const std::uint8_t*& data, std::size_t& size) {
  // One flag byte (bit 0: key code; bit 1: a small value) and then one or three value bytes,
  // so that both ASCII and the whole Unicode and key-code ranges come up.
  inkpeek::platform::CursesInput in;
  const std::uint8_t flag = data[0];
  ++data;
  --size;
  in.isKeyCode = (flag & 1) != 0;
  const std::size_t n = (flag & 2) ? 1 : 3;
  for (std::size_t i = 0; i < n && size > 0; ++i, ++data, --size) in.value = in.value << 8 | *data;
  if (in.isKeyCode && n == 1) in.value += 0400;  // curses key codes start at octal 400
  return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkpeek::platform;
  while (size > 0) {
    const CursesInput in = Take(data, size);
    std::optional<CursesInput> next;
    if (WantsFollower(in) && size > 0) next = Take(data, size);
    const DecodedKey decoded = DecodeInput(in, next);
    if (decoded.usedNext && !next) std::abort();
    if (decoded.usedNext && !WantsFollower(in)) std::abort();
    if (!decoded.key) continue;
    const inkpeek::ui::Key key = *decoded.key;
    if (key.ch != 0 && key.scan != 0) std::abort();
    if (key.ch == 0 && !KnownScan(key.scan)) std::abort();
    // Typed characters past ASCII become code page 437 letters and signs, never control keys.
    if (!in.isKeyCode && in.value >= 127 && key.ch != 0 && key.ch < 128 && key.ch != 8)
      std::abort();
    if (!in.isKeyCode && in.value < 127 && key.ch == 0 && key.scan != 3 && !decoded.usedNext)
      std::abort();
  }
  return 0;
}
