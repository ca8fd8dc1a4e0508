#include "tty/tty_keys.h"

#include <algorithm>

#include "screen/cp437.h"
#include "screen/keys.h"

namespace inkpeek::tty {
namespace {

constexpr char kEsc = '\x1b';

constexpr KeyCode FunctionKey(int n) {
  return static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + n - 1);
}

// The terminfo key capabilities the program has a use for; every other key string is read as
// one key and dropped.
struct NamedKey {
  std::string_view name;
  KeyCode code;
};
constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", KeyCode::kUp},     {"kcud1", KeyCode::kDown},    {"kcub1", KeyCode::kLeft},
    {"kcuf1", KeyCode::kRight},  {"khome", KeyCode::kHome},    {"ka1", KeyCode::kHome},
    {"kfnd", KeyCode::kHome},    {"kend", KeyCode::kEnd},      {"kc1", KeyCode::kEnd},
    {"kslt", KeyCode::kEnd},     {"kpp", KeyCode::kPageUp},    {"ka3", KeyCode::kPageUp},
    {"knp", KeyCode::kPageDown}, {"kc3", KeyCode::kPageDown},  {"kb2", KeyCode::kCentre},
    {"kich1", KeyCode::kInsert}, {"kdch1", KeyCode::kDelete},  {"kcbt", KeyCode::kBackTab},
    {"kent", KeyCode::kEnter},   {"kbs", KeyCode::kBackspace}, {"kf1", FunctionKey(1)},
    {"kf2", FunctionKey(2)},     {"kf3", FunctionKey(3)},      {"kf4", FunctionKey(4)},
    {"kf5", FunctionKey(5)},     {"kf6", FunctionKey(6)},      {"kf7", FunctionKey(7)},
    {"kf8", FunctionKey(8)},     {"kf9", FunctionKey(9)},      {"kf10", FunctionKey(10)},
};

// The Linux console's F1-F5: "ESC [ [" would otherwise end a CSI sequence at the second '['.
const KeySequence kBuiltInKeys[] = {
    {"\x1b[[A", FunctionKey(1)}, {"\x1b[[B", FunctionKey(2)}, {"\x1b[[C", FunctionKey(3)},
    {"\x1b[[D", FunctionKey(4)}, {"\x1b[[E", FunctionKey(5)},
};

bool IsParameter(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinal(char c) {
  return c >= 0x40 && c <= 0x7E;
}

// A sequence's parameters as "first;modifier", each 1 when left out. False for anything else
// (private markers, more numbers).
bool ReadParameters(std::string_view params, int& first, int& modifier, bool& hasSecond) {
  int values[2] = {1, 1};
  int count = 0;
  std::size_t at = 0;
  for (;;) {
    if (count == 2) return false;
    int value = 0;
    bool digits = false;
    while (at < params.size() && params[at] >= '0' && params[at] <= '9') {
      value = std::min(value * 10 + (params[at] - '0'), 9999);
      digits = true;
      ++at;
    }
    if (digits) values[count] = value;
    ++count;
    if (at == params.size()) break;
    if (params[at] != ';') return false;
    ++at;
  }
  first = values[0];
  modifier = values[1];
  hasSecond = count == 2;
  return true;
}

// CSI keys: xterm's cursor and F1-F4 keys ("ESC [ 1 ; 5 A" with Ctrl) and the VT220 editing and
// function keys ("ESC [ 3 ~", "ESC [ 3 ; 2 ~"). A modifier makes another key, one the DOS
// keyboard codes differently: dropped.
struct FinalKey {
  char final;
  KeyCode code;
};

// "ESC [ n ~": the VT220 editing keys (rxvt sends 7 and 8 for Home and End) and F1-F10, whose
// numbers skip 16.
struct NumberKey {
  int number;
  KeyCode code;
};
constexpr NumberKey kTildeKeys[] = {
    {1, KeyCode::kHome},  {7, KeyCode::kHome},   {2, KeyCode::kInsert}, {3, KeyCode::kDelete},
    {4, KeyCode::kEnd},   {8, KeyCode::kEnd},    {5, KeyCode::kPageUp}, {6, KeyCode::kPageDown},
    {11, FunctionKey(1)}, {12, FunctionKey(2)},  {13, FunctionKey(3)},  {14, FunctionKey(4)},
    {15, FunctionKey(5)}, {17, FunctionKey(6)},  {18, FunctionKey(7)},  {19, FunctionKey(8)},
    {20, FunctionKey(9)}, {21, FunctionKey(10)},
};

// "ESC [ letter": xterm's cursor keys, Home and End, back-tab, and F1-F4 in the CSI form.
constexpr FinalKey kCsiFinalKeys[] = {
    {'A', KeyCode::kUp},   {'B', KeyCode::kDown}, {'C', KeyCode::kRight},   {'D', KeyCode::kLeft},
    {'H', KeyCode::kHome}, {'F', KeyCode::kEnd},  {'Z', KeyCode::kBackTab}, {'P', FunctionKey(1)},
    {'Q', FunctionKey(2)}, {'R', FunctionKey(3)}, {'S', FunctionKey(4)},
};

template <typename Entry, std::size_t N, typename Match>
KeyInput LookUpKey(const Entry (&table)[N], Match match) {
  for (const Entry& entry : table) {
    if (match(entry)) return KeyInput::Key(entry.code);
  }
  return KeyInput::Key(KeyCode::kOther);
}

KeyInput CsiKey(std::string_view params, char final) {
  int first = 1;
  int modifier = 1;
  bool hasSecond = false;
  if (!ReadParameters(params, first, modifier, hasSecond) || modifier != 1) {
    return KeyInput::Key(KeyCode::kOther);
  }
  if (final == '~') {
    return LookUpKey(kTildeKeys, [first](const NumberKey& k) { return k.number == first; });
  }
  if (first != 1) return KeyInput::Key(KeyCode::kOther);
  return LookUpKey(kCsiFinalKeys, [final](const FinalKey& k) { return k.final == final; });
}

// "ESC O letter": the cursor keys, Home, End and F1-F4 in application mode, and the keypad in
// application mode read as the DOS keypad without Num Lock (as terminfo's keypad corners are),
// its operators as the characters they show.
struct FinalInput {
  char final;
  KeyInput input;
};
constexpr FinalInput kSs3Keys[] = {
    {'A', KeyInput::Key(KeyCode::kUp)},
    {'x', KeyInput::Key(KeyCode::kUp)},
    {'B', KeyInput::Key(KeyCode::kDown)},
    {'r', KeyInput::Key(KeyCode::kDown)},
    {'C', KeyInput::Key(KeyCode::kRight)},
    {'v', KeyInput::Key(KeyCode::kRight)},
    {'D', KeyInput::Key(KeyCode::kLeft)},
    {'t', KeyInput::Key(KeyCode::kLeft)},
    {'H', KeyInput::Key(KeyCode::kHome)},
    {'w', KeyInput::Key(KeyCode::kHome)},
    {'F', KeyInput::Key(KeyCode::kEnd)},
    {'q', KeyInput::Key(KeyCode::kEnd)},
    {'y', KeyInput::Key(KeyCode::kPageUp)},
    {'s', KeyInput::Key(KeyCode::kPageDown)},
    {'u', KeyInput::Key(KeyCode::kCentre)},
    {'p', KeyInput::Key(KeyCode::kInsert)},
    {'n', KeyInput::Key(KeyCode::kDelete)},
    {'M', KeyInput::Key(KeyCode::kEnter)},
    {'P', KeyInput::Key(FunctionKey(1))},
    {'Q', KeyInput::Key(FunctionKey(2))},
    {'R', KeyInput::Key(FunctionKey(3))},
    {'S', KeyInput::Key(FunctionKey(4))},
    {'j', KeyInput::Char(U'*')},
    {'k', KeyInput::Char(U'+')},
    {'l', KeyInput::Char(U',')},
    {'m', KeyInput::Char(U'-')},
    {'o', KeyInput::Char(U'/')},
    {'X', KeyInput::Char(U'=')},
};

KeyInput Ss3Key(std::string_view params, char final) {
  int first = 1;
  int modifier = 1;
  bool hasSecond = false;
  if (!ReadParameters(params, first, modifier, hasSecond) || (hasSecond ? modifier : first) != 1) {
    return KeyInput::Key(KeyCode::kOther);
  }
  for (const FinalInput& k : kSs3Keys) {
    if (k.final == final) return k.input;
  }
  return KeyInput::Key(KeyCode::kOther);
}

// The DOS pair of each key sequence the program has a use for.
struct DosKey {
  KeyCode code;
  Key key;
};
constexpr DosKey kDosKeys[] = {
    {KeyCode::kUp, ExtendedKey(Scan::kUp)},
    {KeyCode::kDown, ExtendedKey(Scan::kDown)},
    {KeyCode::kLeft, ExtendedKey(Scan::kLeft)},
    {KeyCode::kRight, ExtendedKey(Scan::kRight)},
    {KeyCode::kHome, ExtendedKey(Scan::kHome)},
    {KeyCode::kEnd, ExtendedKey(Scan::kEnd)},
    {KeyCode::kPageUp, ExtendedKey(Scan::kPgUp)},
    {KeyCode::kPageDown, ExtendedKey(Scan::kPgDn)},
    {KeyCode::kCentre, ExtendedKey(Scan::kCentre)},
    {KeyCode::kInsert, ExtendedKey(Scan::kIns)},
    {KeyCode::kDelete, ExtendedKey(Scan::kDel)},
    {KeyCode::kBackTab, ExtendedKey(Scan::kBackTab)},
    {KeyCode::kEnter, Key{kCharEnter, 0}},
    {KeyCode::kBackspace, Key{kCharBackspace, 0}},
};

// The DOS pair of a key sequence.
std::optional<Key> DecodeKeyCode(std::uint32_t value) {
  const auto f1 = static_cast<std::uint32_t>(KeyCode::kF1);
  if (value >= f1 && value <= static_cast<std::uint32_t>(KeyCode::kF10)) {
    return ExtendedKey(Scan::F(static_cast<int>(value - f1) + 1));
  }
  for (const DosKey& k : kDosKeys) {
    if (static_cast<std::uint32_t>(k.code) == value) return k.key;
  }
  return std::nullopt;
}

}  // namespace

std::vector<KeySequence> TerminfoKeySequences(
    const std::vector<std::pair<std::string, std::string>>& keyCaps) {
  std::vector<KeySequence> keys;
  for (const auto& [name, bytes] : keyCaps) {
    // The mouse is never switched on, and its string is only the start of a mouse report,
    // which the CSI rule reads whole.
    if (bytes.empty() || name == "kmous") continue;
    KeyCode code = KeyCode::kOther;
    for (const NamedKey& named : kNamedKeys) {
      if (named.name == name) code = named.code;
    }
    keys.push_back({bytes, code});
  }
  return keys;
}

KeyParser::KeyParser(std::vector<KeySequence> terminalKeys, bool utf8,
                     const std::array<char32_t, 128>& highBytes)
    : keys_(std::move(terminalKeys)), utf8_(utf8), highBytes_(highBytes) {
  keys_.insert(keys_.end(), std::begin(kBuiltInKeys), std::end(kBuiltInKeys));
}

void KeyParser::Feed(std::string_view bytes) {
  buffer_.append(bytes);
}

void KeyParser::Consume(std::size_t n) {
  head_ += n;
  if (head_ >= buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  } else if (head_ >= 4096) {
    buffer_.erase(0, head_);
    head_ = 0;
  }
}

// The shortest of the terminal's key strings that the bytes start with; or, when the bytes are
// the start of a longer one, the wait for the rest.
KeyParser::Match KeyParser::MatchTable(std::string_view bytes) const {
  Match best;
  bool longer = false;
  for (const KeySequence& key : keys_) {
    if (key.bytes.size() <= bytes.size()) {
      if (bytes.starts_with(key.bytes) &&
          (best.status != Status::kComplete || key.bytes.size() < best.length)) {
        best = {Status::kComplete, key.bytes.size(), KeyInput::Key(key.code)};
      }
    } else if (std::string_view(key.bytes).starts_with(bytes)) {
      longer = true;
    }
  }
  if (best.status == Status::kNone && longer) best.status = Status::kIncomplete;
  return best;
}

// A CSI or SS3 sequence as a whole, known or not; kNone when the bytes after ESC start neither.
KeyParser::Match KeyParser::MatchEscape(std::string_view bytes) {
  // Longer than any key sends: a stray ESC in front of text. Each byte is judged on the bytes
  // before it only, so that a sequence split over reads is read as it is read whole.
  constexpr std::size_t kMaxLength = 20;
  const Match incomplete{Status::kIncomplete, 0, {}};
  if (bytes.size() < 2) return incomplete;
  const char intro = bytes[1];
  if (intro != '[' && intro != 'O') return {};
  std::size_t at = 2;
  auto skip = [&](bool (*part)(char)) {
    while (at < kMaxLength && at < bytes.size() && part(bytes[at])) ++at;
  };
  skip(IsParameter);
  const std::string_view params = bytes.substr(2, at - 2);
  const std::size_t intermediates = at;
  if (intro == '[') {
    // rxvt marks Shift on its editing keys with '$' where the final byte would be.
    if (at < kMaxLength && at < bytes.size() && bytes[at] == '$' && !params.empty()) {
      return {Status::kComplete, at + 1, KeyInput::Key(KeyCode::kOther)};
    }
    skip(IsIntermediate);
  }
  if (at >= kMaxLength) return {};
  if (at >= bytes.size()) return incomplete;
  if (!IsFinal(bytes[at])) return {};
  KeyInput key = KeyInput::Key(KeyCode::kOther);
  if (intro == 'O') {
    key = Ss3Key(params, bytes[at]);
  } else if (at == intermediates) {
    key = CsiKey(params, bytes[at]);
  }
  return {Status::kComplete, at + 1, key};
}

// One UTF-8 character in its shortest form; kNone for a byte that cannot start one here.
KeyParser::Match KeyParser::MatchUtf8(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Status::kIncomplete, 0, {}};
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return {};
    cp = cp << 6 | (b & 0x3F);
  }
  return {Status::kComplete, length, KeyInput::Char(cp)};
}

void KeyParser::AddPasted(char32_t c) {
  if (paste_.size() < kMaxPastedChars) paste_.push_back(c);
}

// The paste's text up to its end mark, as far as the bytes held go; true once it has ended.
// Characters are read as typed ones are; any other byte, ESC among them, is a character of the
// paste too, for whoever takes it to judge.
bool KeyParser::ReadPaste(bool gaveUp) {
  while (head_ < buffer_.size()) {
    const std::string_view bytes(buffer_.data() + head_, buffer_.size() - head_);
    if (bytes.starts_with(kPasteEnd)) {
      Consume(kPasteEnd.size());
      pasting_ = false;
      pasted_ = std::move(paste_);
      paste_.clear();
      return true;
    }
    // The start of the end mark waits for the rest of it.
    if (kPasteEnd.starts_with(bytes) && !gaveUp) return false;
    const auto b = static_cast<std::uint8_t>(bytes[0]);
    if (b < 0x80) {
      AddPasted(b);
      Consume(1);
      continue;
    }
    if (!utf8_) {
      if (const char32_t c = highBytes_[b - 0x80]; c != 0) AddPasted(c);
      Consume(1);
      continue;
    }
    const Match m = MatchUtf8(bytes);
    if (m.status == Status::kIncomplete && !gaveUp) return false;
    if (m.status != Status::kComplete) {
      Consume(1);
      continue;
    }
    AddPasted(static_cast<char32_t>(m.input.value));
    Consume(m.length);
  }
  if (!gaveUp) return false;
  pasting_ = false;
  pasted_ = std::move(paste_);
  paste_.clear();
  return true;
}

std::optional<KeyInput> KeyParser::Next(bool gaveUp) {
  for (;;) {
    if (pasting_) {
      if (!ReadPaste(gaveUp)) return std::nullopt;
      return KeyInput::Key(KeyCode::kPaste);
    }
    if (!Holding()) return std::nullopt;
    const std::string_view bytes(buffer_.data() + head_, buffer_.size() - head_);
    Match m = MatchTable(bytes);
    if (m.status == Status::kIncomplete && gaveUp) m = {};
    if (m.status == Status::kNone && bytes[0] == kEsc) {
      m = MatchEscape(bytes);
      if (m.status == Status::kIncomplete && gaveUp) m = {};
      // Esc alone, or the start of Alt with a key: the terminal decides which.
      if (m.status == Status::kNone) m = {Status::kComplete, 1, KeyInput::Char(27)};
    }
    if (m.status == Status::kNone) {
      const auto b = static_cast<std::uint8_t>(bytes[0]);
      if (b < 0x80) {
        m = {Status::kComplete, 1, KeyInput::Char(b)};
      } else if (!utf8_) {
        const char32_t c = highBytes_[b - 0x80];
        if (c != 0) m = {Status::kComplete, 1, KeyInput::Char(c)};
      } else {
        m = MatchUtf8(bytes);
        if (m.status == Status::kIncomplete && gaveUp) m = {};
      }
    }
    if (m.status == Status::kIncomplete) return std::nullopt;
    if (m.status == Status::kNone) {
      // A byte that is no character here: dropped, so that it cannot hold up the keys after it.
      Consume(1);
      continue;
    }
    if (m.length == kPasteStart.size() && bytes.starts_with(kPasteStart)) {
      Consume(m.length);
      pasting_ = true;
      paste_.clear();
      continue;
    }
    Consume(m.length);
    return m.input;
  }
}

bool WantsFollower(KeyInput in) {
  return !in.isKeyCode && in.value == 27;
}

DecodedKey DecodeInput(KeyInput in, std::optional<KeyInput> next) {
  if (in.isKeyCode) return {DecodeKeyCode(in.value), false};
  const std::uint32_t c = in.value;
  if (c == kCharEsc) {
    // Alt-key comes as ESC and the key in one write, so the key is already waiting if there is
    // one; a lone Esc has already waited out the escape delay.
    if (next && !next->isKeyCode) {
      int scan = AltScan(next->value);
      if (scan >= 0) return {ExtendedKey(static_cast<std::uint8_t>(scan)), true};
    }
    return {Key{kCharEsc, 0}, false};
  }
  if (c == kCharEnter || c == '\n') return {Key{kCharEnter, 0}, false};
  if (c == 127 || c == kCharBackspace) return {Key{kCharBackspace, 0}, false};
  if (c == 0) return {ExtendedKey(3), false};  // Ctrl-@ is the extended key 3
  if (c < 127) return {Key{static_cast<std::uint8_t>(c), 0}, false};
  int byte = UnicodeToCp437(static_cast<char32_t>(c));
  // A typed picture of a control code must not act as that control key.
  if (byte < 128) return {std::nullopt, false};
  return {Key{static_cast<std::uint8_t>(byte), 0}, false};
}

}  // namespace inkpeek::tty
