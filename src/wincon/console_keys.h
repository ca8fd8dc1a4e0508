#pragma once
// The console's key events as DOS key pairs. Pure, without the Windows headers, so that the
// keyboard can be tested without a console.
#include <cstdint>
#include <optional>

#include "screen/terminal.h"

namespace inkpeek::wincon {

// The control-key state bits of a key event, as the console sets them.
constexpr std::uint32_t kRightAlt = 0x0001;
constexpr std::uint32_t kLeftAlt = 0x0002;
constexpr std::uint32_t kRightCtrl = 0x0004;
constexpr std::uint32_t kLeftCtrl = 0x0008;
constexpr std::uint32_t kShift = 0x0010;

// One key event of the console input: what KEY_EVENT_RECORD holds.
struct ConsoleKeyEvent {
  bool down = true;
  std::uint16_t virtualKey = 0;
  std::uint16_t scan = 0;  // the PC scan code; 0 from senders that give none
  char16_t unit = 0;       // the UTF-16 code unit typed, 0 for none
  std::uint32_t controls = 0;
};

// The DOS pair of one event, or nothing for an event that is no key of the program's: a key
// released, a modifier alone, a key with Ctrl or Alt that the DOS keyboard has no pair for, a
// character without a code page 437 glyph. Keys the POSIX terminal drops are dropped here too
// (extended keys with Shift, Ctrl or Alt, F11 and F12), so that both hosts take the same keys.
std::optional<Key> DecodeKeyEvent(const ConsoleKeyEvent& event);

}  // namespace inkpeek::wincon
