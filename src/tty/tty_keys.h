#pragma once
// The keyboard of a real terminal: the bytes it sends are split into keys (the terminal's own
// key strings from terminfo and the common escape sequences) and typed characters, and those
// become DOS key pairs. Pure, so that it can be tested and fuzzed without a terminal.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/terminal.h"

namespace inkpeek::tty {

// The extended keys a terminal sends as sequences. kOther is a sequence known to be one key
// that the program has no use for (Ctrl+Up, F13, ...): it is read as a whole and dropped.
enum class KeyCode : std::uint8_t {
  kOther,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kCentre,  // the middle of the keypad
  kInsert,
  kDelete,
  kBackTab,
  kEnter,
  kBackspace,
  kF1,
  kF10 = kF1 + 9,
  kPaste,  // text was pasted (between the terminal's paste marks): KeyParser::TakePaste has it
};

// One input: a key sequence (value is a KeyCode) or a typed Unicode character.
struct KeyInput {
  bool isKeyCode = false;
  std::uint32_t value = 0;

  static constexpr KeyInput Key(KeyCode code) { return {true, static_cast<std::uint32_t>(code)}; }
  static constexpr KeyInput Char(char32_t c) { return {false, static_cast<std::uint32_t>(c)}; }
  bool operator==(const KeyInput&) const = default;
};

struct KeySequence {
  std::string bytes;
  KeyCode code = KeyCode::kOther;
};

// The key strings of a terminfo entry, given as (capability name, string) pairs for the key
// capabilities (kcuu1, kf1, kbs, ...), with the keys they stand for.
std::vector<KeySequence> TerminfoKeySequences(
    const std::vector<std::pair<std::string, std::string>>& keyCaps);

// The marks a terminal in bracketed paste mode puts around pasted text.
inline constexpr std::string_view kPasteStart = "\x1b[200~";
inline constexpr std::string_view kPasteEnd = "\x1b[201~";
// Characters of one paste past this many are dropped: no line takes more.
inline constexpr std::size_t kMaxPastedChars = 4096;

// Splits what the terminal sends into inputs. The terminal's own key strings come first, then
// the xterm, VT220 and Linux console forms (CSI and SS3 sequences, with modifiers), then
// characters: UTF-8, or in a single-byte locale one byte each. Text between the paste marks is
// one input, kPaste, whatever it holds (control bytes and escape sequences too): never keys.
class KeyParser {
 public:
  // `highBytes`: outside UTF-8, the character each byte 128-255 stands for (0: none).
  KeyParser(std::vector<KeySequence> terminalKeys, bool utf8,
            const std::array<char32_t, 128>& highBytes = {});

  void Feed(std::string_view bytes);

  // The next input of the bytes held. Nothing when none are held, or when those held may be the
  // start of a longer input (Holding() says which). `gaveUp`: no more bytes came within the
  // escape delay, so such a start is taken as it stands (Esc alone, an unfinished character
  // dropped). Bytes that make no input are dropped. In a paste, `gaveUp` means that nothing came
  // for long enough to stop waiting for its end: the paste ends with what came.
  std::optional<KeyInput> Next(bool gaveUp = false);

  // Bytes are held, or a paste has started and not yet ended.
  bool Holding() const { return pasting_ || head_ < buffer_.size(); }
  bool InPaste() const { return pasting_; }
  std::size_t Held() const { return buffer_.size() - head_; }
  // The characters of the paste Next last gave as kPaste, as they came; taking them leaves none.
  std::u32string TakePaste() { return std::move(pasted_); }

 private:
  enum class Status { kNone, kComplete, kIncomplete };
  struct Match {
    Status status = Status::kNone;
    std::size_t length = 0;
    KeyInput input;
  };

  Match MatchTable(std::string_view bytes) const;
  static Match MatchEscape(std::string_view bytes);
  static Match MatchUtf8(std::string_view bytes);
  void Consume(std::size_t n);
  bool ReadPaste(bool gaveUp);
  void AddPasted(char32_t c);

  std::vector<KeySequence> keys_;
  bool utf8_;
  std::array<char32_t, 128> highBytes_;
  std::string buffer_;
  std::size_t head_ = 0;
  bool pasting_ = false;
  std::u32string paste_;   // the paste so far
  std::u32string pasted_;  // the paste last ended
};

// True for the input after which the terminal looks for a follower already waiting: Esc, which
// with a key right behind it is that key with Alt.
bool WantsFollower(KeyInput in);

struct DecodedKey {
  std::optional<Key> key;  // nothing: the input is dropped
  bool usedNext = false;   // the follower was part of this key (Alt as ESC + key)
};

// `next` is the input already waiting after `in` when WantsFollower(in), else nothing.
DecodedKey DecodeInput(KeyInput in, std::optional<KeyInput> next);

}  // namespace inkpeek::tty
