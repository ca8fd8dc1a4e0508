#include "wincon/console_keys.h"

#include "screen/cp437.h"

namespace inkpeek::wincon {
namespace {

// Virtual-key codes (winuser.h), named here so that this file needs no Windows header.
constexpr std::uint16_t kVkTab = 0x09;
constexpr std::uint16_t kVkClear = 0x0C;
constexpr std::uint16_t kVkShift = 0x10;
constexpr std::uint16_t kVkControl = 0x11;
constexpr std::uint16_t kVkMenu = 0x12;
constexpr std::uint16_t kVkEscape = 0x1B;
constexpr std::uint16_t kVkPrior = 0x21;
constexpr std::uint16_t kVkNext = 0x22;
constexpr std::uint16_t kVkEnd = 0x23;
constexpr std::uint16_t kVkHome = 0x24;
constexpr std::uint16_t kVkLeft = 0x25;
constexpr std::uint16_t kVkUp = 0x26;
constexpr std::uint16_t kVkRight = 0x27;
constexpr std::uint16_t kVkDown = 0x28;
constexpr std::uint16_t kVkInsert = 0x2D;
constexpr std::uint16_t kVkDelete = 0x2E;
constexpr std::uint16_t kVkF1 = 0x70;
constexpr std::uint16_t kVkF10 = 0x79;
constexpr std::uint16_t kVkF24 = 0x87;
constexpr std::uint16_t kVkOemPlus = 0xBB;  // '=' on a US keyboard
constexpr std::uint16_t kVkOemMinus = 0xBD;

constexpr std::uint32_t kAlt = kLeftAlt | kRightAlt;
constexpr std::uint32_t kCtrl = kLeftCtrl | kRightCtrl;

Key Extended(int scan) {
  return Key{0, static_cast<std::uint8_t>(scan)};
}

// The DOS scan code of a cursor, editing or function key; -1 for any other key. The virtual
// key decides rather than the scan code: on-screen keyboards and remote sessions send some
// keys with scan code 0.
int ExtendedScan(std::uint16_t vk) {
  if (vk >= kVkF1 && vk <= kVkF10) return 59 + (vk - kVkF1);
  switch (vk) {
    case kVkHome:
      return 71;
    case kVkUp:
      return 72;
    case kVkPrior:
      return 73;
    case kVkLeft:
      return 75;
    case kVkClear:
      return 76;  // the middle of the keypad with Num Lock off
    case kVkRight:
      return 77;
    case kVkEnd:
      return 79;
    case kVkDown:
      return 80;
    case kVkNext:
      return 81;
    case kVkInsert:
      return 82;
    case kVkDelete:
      return 83;
    default:
      return -1;
  }
}

// Keys that only change the others (Shift, Ctrl, Alt, the locks, the Windows keys).
bool IsModifierOnly(std::uint16_t vk) {
  return vk == kVkShift || vk == kVkControl || vk == kVkMenu || vk == 0x13 || vk == 0x14 ||
         vk == 0x5B || vk == 0x5C || vk == 0x5D || vk == 0x90 || vk == 0x91 ||
         (vk >= 0xA0 && vk <= 0xA5);
}

// The DOS scan code of Alt with this key: the letter rows and the digit row, by where the key
// sits (as the PC keyboard reports it), else by the US layout of its virtual key; -1 for none.
int AltScan(std::uint16_t vk, std::uint16_t scan) {
  if ((scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
      (scan >= 0x2C && scan <= 0x32)) {
    return scan;
  }
  if (scan >= 0x02 && scan <= 0x0D) return scan + 0x76;  // Alt-1 120 ... Alt-= 131
  static constexpr char kRows[3][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr int kRowStart[3] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; kRows[r][i] != '\0'; ++i) {
      if (vk == static_cast<std::uint16_t>(kRows[r][i])) return kRowStart[r] + i;
    }
  }
  if (vk >= '1' && vk <= '9') return 120 + (vk - '1');
  if (vk == '0') return 129;
  if (vk == kVkOemMinus) return 130;
  if (vk == kVkOemPlus) return 131;
  return -1;
}

// A typed character as the DOS keyboard gives it.
std::optional<Key> TypedChar(char16_t unit) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return std::nullopt;  // past the BMP: no glyph
  if (unit == 10) return Key{13, 0};                          // Ctrl-Enter
  if (unit == 127) return Key{8, 0};                          // Ctrl-Backspace
  if (unit < 127) return Key{static_cast<std::uint8_t>(unit), 0};
  const int byte = UnicodeToCp437(static_cast<char32_t>(unit));
  // A typed picture of a control code must not act as that control key.
  if (byte < 128) return std::nullopt;
  return Key{static_cast<std::uint8_t>(byte), 0};
}

}  // namespace

std::optional<Key> DecodeKeyEvent(const ConsoleKeyEvent& e) {
  if (!e.down) {
    // A character made with Alt and the keypad's digits comes with the release of Alt.
    if (e.virtualKey == kVkMenu && e.unit != 0) return TypedChar(e.unit);
    return std::nullopt;
  }
  if (IsModifierOnly(e.virtualKey)) return std::nullopt;
  const bool alt = (e.controls & kAlt) != 0;
  const bool ctrl = (e.controls & kCtrl) != 0;
  const bool shift = (e.controls & kShift) != 0;
  // AltGr is Ctrl and Alt together, and what it types is a character like any other.
  const bool altGr = alt && ctrl && e.unit != 0;

  const int extended = ExtendedScan(e.virtualKey);
  if (extended >= 0) {
    if (alt || ctrl || shift) return std::nullopt;
    return Extended(extended);
  }
  if (e.virtualKey > kVkF10 && e.virtualKey <= kVkF24) return std::nullopt;  // F11 and up
  if (e.virtualKey == kVkTab && shift && !alt && !ctrl) return Extended(15);
  if (alt && !altGr) {
    if (ctrl) return std::nullopt;
    const int scan = AltScan(e.virtualKey, e.scan);
    if (scan < 0) return std::nullopt;
    return Extended(scan);
  }
  // Some consoles report Esc without its character.
  if (e.virtualKey == kVkEscape) return Key{27, 0};
  if (e.unit == 0) {
    // Ctrl-2 (Ctrl-@) is the one key whose character is 0: DOS gives it as scan code 3.
    if (ctrl && e.virtualKey == '2') return Extended(3);
    return std::nullopt;
  }
  return TypedChar(e.unit);
}

}  // namespace inkpeek::wincon
