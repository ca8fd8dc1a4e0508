#pragma once
// The DOS keyboard by name: the scan codes of the extended keys (the second code of a key whose
// character is 0) and the keys' character codes. The one key vocabulary of every layer.
#include <cstdint>

#include "screen/ascii.h"
#include "screen/terminal.h"

namespace inkpeek {

struct Scan {
  static constexpr std::uint8_t kBackTab = 15;
  static constexpr std::uint8_t kAltQ = 16;  // Alt-Q to Alt-P: 16-25
  static constexpr std::uint8_t kAltE = 18;
  static constexpr std::uint8_t kAltR = 19;
  static constexpr std::uint8_t kAltT = 20;
  static constexpr std::uint8_t kAltO = 24;
  static constexpr std::uint8_t kAltA = 30;  // Alt-A to Alt-L: 30-38
  static constexpr std::uint8_t kAltS = 31;
  static constexpr std::uint8_t kAltD = 32;
  static constexpr std::uint8_t kAltZ = 44;  // Alt-Z to Alt-M: 44-50
  static constexpr std::uint8_t kAltC = 46;
  static constexpr std::uint8_t kAltB = 48;
  static constexpr std::uint8_t kAltN = 49;
  static constexpr std::uint8_t kF1 = 59;  // F1 to F10: 59-68
  static constexpr std::uint8_t kF3 = 61;
  static constexpr std::uint8_t kF10 = 68;
  static constexpr std::uint8_t kHome = 71;
  static constexpr std::uint8_t kUp = 72;
  static constexpr std::uint8_t kPgUp = 73;
  static constexpr std::uint8_t kLeft = 75;
  static constexpr std::uint8_t kCentre = 76;  // the middle of the keypad
  static constexpr std::uint8_t kRight = 77;
  static constexpr std::uint8_t kEnd = 79;
  static constexpr std::uint8_t kDown = 80;
  static constexpr std::uint8_t kPgDn = 81;
  static constexpr std::uint8_t kIns = 82;
  static constexpr std::uint8_t kDel = 83;
  static constexpr std::uint8_t kAlt1 = 120;  // Alt-1 to Alt-9: 120-128, then Alt-0 129
  static constexpr std::uint8_t kAlt0 = 129;
  static constexpr std::uint8_t kAltMinus = 130;
  static constexpr std::uint8_t kAltEquals = 131;

  // F1 to F10.
  static constexpr std::uint8_t F(int n) { return static_cast<std::uint8_t>(kF1 + n - 1); }
  // The function key number 1-10 of a scan code, or 0.
  static constexpr int FunctionNumber(std::uint8_t scan) {
    return scan >= kF1 && scan <= kF10 ? scan - kF1 + 1 : 0;
  }
};

// Character codes of the keys that have one.
inline constexpr std::uint8_t kCharBackspace = 8;
inline constexpr std::uint8_t kCharTab = 9;
inline constexpr std::uint8_t kCharEnter = 13;
inline constexpr std::uint8_t kCharEsc = 27;

// The extended key with scan code `scan`.
constexpr Key ExtendedKey(std::uint8_t scan) {
  return Key{0, scan};
}

// An ordinary key: the character it types.
constexpr Key CharKey(char ch) {
  return Key{static_cast<std::uint8_t>(ch), 0};
}

// Whether a key read is the key `named`: a character by its character alone, an extended key by
// its scan code. A character and an extended key are never the same key, whatever their numbers.
constexpr bool IsKey(Key pressed, Key named) {
  if (named.ch != 0) return pressed.ch == named.ch;
  return pressed.ch == 0 && pressed.scan == named.scan;
}

// The keys the screens name.
namespace keys {
inline constexpr Key kEnter{kCharEnter, 0};
inline constexpr Key kEsc{kCharEsc, 0};
inline constexpr Key kBackspace{kCharBackspace, 0};
inline constexpr Key kTab{kCharTab, 0};
inline constexpr Key kSpace = CharKey(' ');
inline constexpr Key kUp = ExtendedKey(Scan::kUp);
inline constexpr Key kDown = ExtendedKey(Scan::kDown);
inline constexpr Key kLeft = ExtendedKey(Scan::kLeft);
inline constexpr Key kRight = ExtendedKey(Scan::kRight);
inline constexpr Key kHome = ExtendedKey(Scan::kHome);
inline constexpr Key kEnd = ExtendedKey(Scan::kEnd);
inline constexpr Key kPgUp = ExtendedKey(Scan::kPgUp);
inline constexpr Key kPgDn = ExtendedKey(Scan::kPgDn);
inline constexpr Key kIns = ExtendedKey(Scan::kIns);
inline constexpr Key kDel = ExtendedKey(Scan::kDel);
inline constexpr Key kF1 = ExtendedKey(Scan::kF1);
inline constexpr Key kF3 = ExtendedKey(Scan::kF3);
// F1 to F10.
constexpr Key F(int n) {
  return ExtendedKey(Scan::F(n));
}
}  // namespace keys

// The PC scan code of Alt with a letter, digit, '-' or '=' (either case), or -1: the rows of the
// keyboard, as the DOS keyboard numbers them.
constexpr int AltScan(char32_t ch) {
  constexpr const char* kRows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr int kRowStart[3] = {Scan::kAltQ, Scan::kAltA, Scan::kAltZ};
  if (ch < 0x80) ch = static_cast<unsigned char>(AsciiLower(static_cast<char>(ch)));
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; kRows[r][i] != '\0'; ++i) {
      if (static_cast<char32_t>(kRows[r][i]) == ch) return kRowStart[r] + i;
    }
  }
  if (ch >= '1' && ch <= '9') return Scan::kAlt1 + static_cast<int>(ch - '1');
  if (ch == '0') return Scan::kAlt0;
  if (ch == '-') return Scan::kAltMinus;
  if (ch == '=') return Scan::kAltEquals;
  return -1;
}

namespace keys {
// Alt with a letter, digit, '-' or '='; no key (0, 0) for any other character.
constexpr Key Alt(char ch) {
  const int scan = AltScan(static_cast<unsigned char>(ch));
  return scan < 0 ? Key{} : ExtendedKey(static_cast<std::uint8_t>(scan));
}
}  // namespace keys

}  // namespace inkpeek
