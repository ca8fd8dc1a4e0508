// The real terminal's keyboard on arbitrary bytes from the terminal: the key parser never holds
// bytes it has given up on, makes the same inputs whether the bytes come at once or one a read,
// yields only real characters; every DOS key pair made from them is one the program knows, a
// typed picture of a control code never acts as that control key, and only Esc takes the input
// after it. A paste's text is the same either way, real characters, never longer than a paste
// may be, and never a key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tty/tty_keys.h"

namespace {

using inkpeek::tty::DecodedKey;
using inkpeek::tty::KeyInput;
using inkpeek::tty::KeyParser;
using inkpeek::tty::KeySequence;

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

// An xterm's key strings, and an old terminal's F1 that starts with a control key.
std::vector<KeySequence> TerminalKeys() {
  return inkpeek::tty::TerminfoKeySequences({
      {"kcuu1", "\x1bOA"},   {"kcud1", "\x1bOB"},  {"kcub1", "\x1bOD"}, {"kcuf1", "\x1bOC"},
      {"khome", "\x1bOH"},   {"kend", "\x1bOF"},   {"kpp", "\x1b[5~"},  {"knp", "\x1b[6~"},
      {"kich1", "\x1b[2~"},  {"kdch1", "\x1b[3~"}, {"kf1", "\x1bOP"},   {"kf10", "\x1b[21~"},
      {"kf13", "\x1b[1;2P"}, {"kbs", "\x7f"},      {"kcbt", "\x1b[Z"},  {"kent", "\x1bOM"},
      {"kb2", "\x1bOu"},     {"kbeg", "\x1bOE"},   {"kf2", "\x01@\r"},
  });
}

struct Parsed {
  std::vector<KeyInput> inputs;
  std::vector<std::u32string> pastes;
  bool operator==(const Parsed&) const = default;
};

void Take(KeyParser& parser, KeyInput in, Parsed& out) {
  out.inputs.push_back(in);
  if (in == KeyInput::Key(inkpeek::tty::KeyCode::kPaste)) out.pastes.push_back(parser.TakePaste());
}

// Every input of the bytes, fed in reads of `chunk` bytes, as the terminal takes them: as far
// as they go after each read, and what is left given up when nothing more comes.
Parsed Parse(KeyParser& parser, std::string_view bytes, std::size_t chunk) {
  Parsed out;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    parser.Feed(bytes.substr(at, chunk));
    while (std::optional<KeyInput> in = parser.Next()) Take(parser, *in, out);
  }
  while (parser.Holding()) {
    const std::size_t held = parser.Held();
    if (std::optional<KeyInput> in = parser.Next(true)) {
      Take(parser, *in, out);
    } else if (parser.Held() >= held) {
      std::abort();  // given up, yet still held: the key wait would wait on it for ever
    }
    while (std::optional<KeyInput> in = parser.Next()) Take(parser, *in, out);
  }
  return out;
}

bool RealCharacter(std::uint32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void CheckKey(KeyInput in, std::optional<KeyInput> next, const DecodedKey& decoded) {
  if (decoded.usedNext && !next) std::abort();
  if (decoded.usedNext && !inkpeek::tty::WantsFollower(in)) std::abort();
  if (!decoded.key) return;
  const inkpeek::Key key = *decoded.key;
  if (key.ch != 0 && key.scan != 0) std::abort();
  if (key.ch == 0 && !KnownScan(key.scan)) std::abort();
  // Typed characters past ASCII become code page 437 letters and signs, never control keys.
  if (!in.isKeyCode && in.value >= 127 && key.ch != 0 && key.ch < 128 && key.ch != 8) std::abort();
  if (!in.isKeyCode && in.value < 127 && key.ch == 0 && key.scan != 3 && !decoded.usedNext)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the locale: UTF-8, or one byte a character as in Latin-1.
  const bool utf8 = (data[0] & 1) == 0;
  std::array<char32_t, 128> latin1{};
  for (int b = 0xA0; b < 0x100; ++b) latin1[static_cast<std::size_t>(b - 0x80)] = char32_t(b);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  KeyParser whole(TerminalKeys(), utf8, latin1);
  const Parsed parsed = Parse(whole, bytes, bytes.size() + 1);
  KeyParser split(TerminalKeys(), utf8, latin1);
  if (Parse(split, bytes, 1) != parsed) std::abort();
  const std::vector<KeyInput>& inputs = parsed.inputs;

  for (const std::u32string& paste : parsed.pastes) {
    if (paste.size() > inkpeek::tty::kMaxPastedChars) std::abort();
    for (char32_t c : paste) {
      if (!RealCharacter(c)) std::abort();
    }
  }
  for (const KeyInput& in : inputs) {
    if (in.isKeyCode) continue;
    if (!RealCharacter(in.value)) std::abort();
    // In UTF-8 a control character past ASCII can only be typed as its two-byte form.
    if (utf8 && in.value >= 0x80 && in.value < 0xA0 && bytes.find('\xc2') == bytes.npos)
      std::abort();
  }

  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const KeyInput in = inputs[i];
    std::optional<KeyInput> next;
    if (inkpeek::tty::WantsFollower(in) && i + 1 < inputs.size()) next = inputs[i + 1];
    const DecodedKey decoded = inkpeek::tty::DecodeInput(in, next);
    CheckKey(in, next, decoded);
    if (decoded.usedNext) ++i;
  }
  return 0;
}
