/*
 * Plays a queue of steps from a cursor, next_, with time kept as a plain number. The three reads
 * share that cursor: each announces the step it stands on through Reach, then takes it, uses up
 * part of its idle time, or throws InputEnded past the end. Pastes are converted when added, so a
 * read only hands them on or drops them. The free functions at the end turn a screen's cells back
 * into text and search it.
 */
#include "support/scripted_terminal.h"

#include <algorithm>
#include <cctype>

#include "screen/cp437.h"
#include "screen/pasted_text.h"

namespace inkpeek::testing {

std::vector<Key> Keys(std::string_view text) {
  std::vector<Key> out;
  for (char c : text) out.push_back(Key{static_cast<std::uint8_t>(c), 0});
  return out;
}

void ScriptedTerminal::Add(std::vector<Key> keys) {
  for (const Key& key : keys) Add(key);
}

void ScriptedTerminal::Add(const Paste& paste) {
  std::u32string chars;
  std::string_view rest = paste.text;
  while (!rest.empty()) {
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(rest, c);
    // A byte that cannot be decoded is skipped alone, so the loop still moves on and the text
    // after it is kept.
    if (n == 0) {
      rest.remove_prefix(1);
      continue;
    }
    chars.push_back(c);
    rest.remove_prefix(n);
  }
  steps_.push_back(Step{{}, 0, PastedText(chars)});
}

bool ScriptedTerminal::DropPaste(const Step& step) {
  if (!step.pasted) return false;
  ++bells;
  return true;
}

void ScriptedTerminal::Present(const Screen& screen) {
  last = screen;
  ++presents;
  if (onPresent) onPresent(screen);
}

Key ScriptedTerminal::Played(const Step& step) {
  if (step.resize) window = *step.resize;
  return step.key;
}

void ScriptedTerminal::Reach() {
  // reached_ is one past the last step announced, so an idle spell shared by several waits is
  // announced once: with next_ 2 and reached_ 3 this returns.
  if (reached_ > next_) return;
  reached_ = next_ + 1;
  // The step already counts as reached here, so a callback that reads does not set itself off
  // again for it.
  if (beforeKey) beforeKey(next_, last);
}

Key ScriptedTerminal::ReadKey() {
  for (;;) {
    Reach();
    // Tested after Reach, because beforeKey may add steps.
    if (next_ >= steps_.size()) throw InputEnded{99};
    Step& step = steps_[next_++];
    if (DropPaste(step)) continue;
    if (step.idleMs == 0) return Played(step);
    now += step.idleMs;
  }
}

KeyOrPaste ScriptedTerminal::ReadKeyOrPaste() {
  for (;;) {
    Reach();
    if (next_ >= steps_.size()) throw InputEnded{99};
    Step& step = steps_[next_++];
    if (step.pasted) return KeyOrPaste{{}, true, *step.pasted};
    if (step.idleMs == 0) return KeyOrPaste{Played(step)};
    now += step.idleMs;
  }
}

std::optional<Key> ScriptedTerminal::ReadKeyWithin(int ms) {
  waits.push_back(ms);
  // The work since the last wait took its time: the sysop's idle spell is that much shorter.
  now += msPerWait;
  // With 50 ms to spend on idle spells of 30 and 40, the first is used up and the second keeps 20.
  // A key or paste stops the loop, and time left over is dropped.
  for (int spent = msPerWait; spent > 0 && next_ < steps_.size() && steps_[next_].idleMs > 0;) {
    Reach();
    Step& step = steps_[next_];
    const int used = std::min(spent, step.idleMs);
    step.idleMs -= used;
    spent -= used;
    if (step.idleMs == 0) ++next_;
  }
  int left = std::max(ms, 0);
  for (;;) {
    Reach();
    if (next_ >= steps_.size()) {
      // left is 0 only when the caller asked for no wait: such a poll cannot block, so the
      // script's end is a plain time-out.
      if (left == 0) return std::nullopt;
      throw InputEnded{99};
    }
    Step& step = steps_[next_];
    if (DropPaste(step)) {
      ++next_;
      continue;
    }
    if (step.idleMs == 0) {
      ++next_;
      return Played(step);
    }
    // A spell as long as the wait counts as a time-out: with 100 left, one of 250 keeps 150 for
    // the next wait.
    if (step.idleMs >= left) {
      // The wait is over before the sysop does anything.
      step.idleMs -= left;
      now += left;
      if (step.idleMs == 0) ++next_;
      return std::nullopt;
    }
    left -= step.idleMs;
    now += step.idleMs;
    ++next_;
  }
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
  // find counts from 0 and columns from 1, which leaves 0 free for "not found".
  return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

}  // namespace inkpeek::testing
