// The console's key events as DOS key pairs, without a console: the same keys as the POSIX
// terminal gives for the same keystrokes.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "wincon/console_keys.h"

namespace inkpeek {
void PrintTo(const Key& k, std::ostream* os) {
  *os << "(" << int(k.ch) << ", " << int(k.scan) << ")";
}
}  // namespace inkpeek

namespace inkpeek::wincon {
namespace {

struct Case {
  const char* what;
  ConsoleKeyEvent event;
  std::optional<Key> key;
};

ConsoleKeyEvent Down(std::uint16_t vk, std::uint16_t scan, char16_t unit,
                     std::uint32_t controls = 0) {
  return ConsoleKeyEvent{true, vk, scan, unit, controls};
}

Key Ext(int scan) {
  return Key{0, static_cast<std::uint8_t>(scan)};
}

TEST(ConsoleKeysTest, EventsToDosPairs) {
  const Case cases[] = {
      // Letters, Enter, Backspace, Tab and Esc as the keyboard types them.
      {"a", Down('A', 0x1E, u'a'), Key{'a', 0}},
      {"A", Down('A', 0x1E, u'A', kShift), Key{'A', 0}},
      {"Enter", Down(0x0D, 0x1C, u'\r'), Key{13, 0}},
      {"Ctrl-Enter", Down(0x0D, 0x1C, u'\n', kLeftCtrl), Key{13, 0}},
      {"Backspace", Down(0x08, 0x0E, u'\b'), Key{8, 0}},
      {"Ctrl-Backspace", Down(0x08, 0x0E, 0x7F, kLeftCtrl), Key{8, 0}},
      {"Tab", Down(0x09, 0x0F, u'\t'), Key{9, 0}},
      {"Shift-Tab", Down(0x09, 0x0F, u'\t', kShift), Ext(15)},
      {"Esc", Down(0x1B, 0x01, 0x1B), Key{27, 0}},
      {"Esc without its character (Wine)", Down(0x1B, 0x01, 0), Key{27, 0}},
      {"Ctrl-C", Down('C', 0x2E, 3, kLeftCtrl), Key{3, 0}},
      // The terminal's policy takes this one to draw the window again.
      {"Ctrl-L", Down('L', 0x26, 12, kRightCtrl), Key{12, 0}},
      {"Ctrl-@", Down('2', 0x03, 0, kRightCtrl), Ext(3)},
      // The extended keys by their virtual key, with or without a scan code.
      {"Up", Down(0x26, 0x48, 0), Ext(72)},
      {"Down, no scan code", Down(0x28, 0, 0), Ext(80)},
      {"Left", Down(0x25, 0x4B, 0), Ext(75)},
      {"Right", Down(0x27, 0x4D, 0), Ext(77)},
      {"Home", Down(0x24, 0x47, 0), Ext(71)},
      {"End", Down(0x23, 0x4F, 0), Ext(79)},
      {"PgUp", Down(0x21, 0x49, 0), Ext(73)},
      {"PgDn", Down(0x22, 0x51, 0), Ext(81)},
      {"Ins", Down(0x2D, 0x52, 0), Ext(82)},
      {"Del", Down(0x2E, 0x53, 0), Ext(83)},
      {"keypad 5, Num Lock off", Down(0x0C, 0x4C, 0), Ext(76)},
      {"F1", Down(0x70, 0x3B, 0), Ext(59)},
      {"F3", Down(0x72, 0x3D, 0), Ext(61)},
      {"F10", Down(0x79, 0x44, 0), Ext(68)},
      // Num Lock on: the keypad types digits.
      {"keypad 8, Num Lock on", Down(0x68, 0x48, u'8'), Key{'8', 0}},
      // Alt with letters and digits, by where the key sits.
      {"Alt-X", Down('X', 0x2D, u'x', kLeftAlt), Ext(0x2D)},
      {"Alt-Q, no scan code", Down('Q', 0, u'q', kLeftAlt), Ext(0x10)},
      {"Alt-1", Down('1', 0x02, u'1', kLeftAlt), Ext(120)},
      {"Alt-0", Down('0', 0x0B, u'0', kLeftAlt), Ext(129)},
      {"Alt-=", Down(0xBB, 0x0D, u'=', kLeftAlt), Ext(131)},
      // AltGr (Ctrl and Alt) types a character.
      {"AltGr-Q typing @", Down('Q', 0x10, u'@', kRightAlt | kLeftCtrl), Key{'@', 0}},
      {"AltGr-E typing the euro sign", Down('E', 0x12, u'\u20AC', kRightAlt | kLeftCtrl),
       std::nullopt},
      // Characters past ASCII go by code page 437, and those without a glyph there go.
      {"e acute", Down(0xDE, 0x28, u'\u00E9'), Key{0x82, 0}},
      {"pound sign", Down('3', 0x04, u'\u00A3', kShift), Key{0x9C, 0}},
      {"a CJK character", Down(0xE5, 0, u'\u4E16'), std::nullopt},
      {"half a surrogate pair", Down(0xE7, 0, 0xD83D), std::nullopt},
      {"a picture of a control code", Down(0xE7, 0, u'\u263A'), std::nullopt},
      // Keys the POSIX terminal drops: an extended key with a modifier, F11 and F12.
      {"Ctrl-Up", Down(0x26, 0x48, 0, kLeftCtrl), std::nullopt},
      {"Shift-F1", Down(0x70, 0x3B, 0, kShift), std::nullopt},
      {"Alt-F4", Down(0x73, 0x3E, 0, kLeftAlt), std::nullopt},
      {"F11", Down(0x7A, 0x57, 0), std::nullopt},
      {"Alt-Enter", Down(0x0D, 0x1C, u'\r', kLeftAlt), std::nullopt},
      {"Ctrl-Alt-A", Down('A', 0x1E, 0, kLeftAlt | kLeftCtrl), std::nullopt},
      // Modifiers alone and released keys are no keys.
      {"Shift alone", Down(0x10, 0x2A, 0, kShift), std::nullopt},
      {"Ctrl alone", Down(0x11, 0x1D, 0, kLeftCtrl), std::nullopt},
      {"Caps Lock", Down(0x14, 0x3A, 0), std::nullopt},
      {"a released", ConsoleKeyEvent{false, 'A', 0x1E, u'a', 0}, std::nullopt},
      // Alt and the keypad's digits: the character comes with the release of Alt.
      {"Alt+0233 released", ConsoleKeyEvent{false, 0x12, 0x38, u'\u00E9', 0}, Key{0x82, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKeyEvent(c.event), c.key) << c.what;
  }
}

}  // namespace
}  // namespace inkpeek::wincon
