#include "support/scripted_terminal.h"

#include <cctype>

namespace inkpeek::testing {

Key Alt(char letter) {
  const int scan = AltScan(static_cast<unsigned char>(letter));
  return scan < 0 ? Key{0, 0} : ExtendedKey(static_cast<std::uint8_t>(scan));
}

std::vector<Key> Keys(std::string_view text) {
  std::vector<Key> out;
  for (char c : text) out.push_back(Key{static_cast<std::uint8_t>(c), 0});
  return out;
}

void ScriptedTerminal::Add(std::vector<Key> keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void ScriptedTerminal::Present(const Screen& screen) {
  last = screen;
  ++presents;
}

Key ScriptedTerminal::ReadKey() {
  if (beforeKey) beforeKey(next_, last);
  if (next_ >= keys_.size()) throw InputEnded{99};
  return keys_[next_++];
}

std::string RowText(const Screen& s, int y, int x1, int x2) {
  std::string out;
  for (int x = x1; x <= x2; ++x) out += static_cast<char>(s.At(x, y).ch);
  return out;
}

std::string ScreenDump(const Screen& s) {
  std::string out;
  for (int y = 1; y <= kScreenRows; ++y) {
    std::string row = RowText(s, y);
    for (char& c : row) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 32 || u >= 127) c = u == 177 ? ':' : (u >= 176 && u <= 223 ? '#' : '.');
    }
    out += (y < 10 ? " " : "") + std::to_string(y) + "|" + row + "|\n";
  }
  return out;
}

bool RowHasAttr(const Screen& s, int y, int x1, int x2, std::uint8_t attr) {
  for (int x = x1; x <= x2; ++x)
    if (s.At(x, y).attr != attr) return false;
  return true;
}

int FindOnRow(const Screen& s, int y, std::string_view text) {
  const std::string row = RowText(s, y);
  const auto pos = row.find(text);
  return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

}  // namespace inkpeek::testing
