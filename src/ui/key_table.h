#pragma once
// A screen's keys as one table: each row the keys that press it, what it does and how the
// help names it. The screen's loop looks a key up here, and its key help row and its F1 window
// are made from the same rows, so what the help says and what the keys do cannot drift apart.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/keys.h"
#include "screen/screen.h"
#include "ui/kit.h"

namespace inkpeek::ui {

template <typename Command>
struct KeyRow {
  KeyRow(std::vector<Key> pressedBy, Command does, std::string windowKeys = {},
         std::string windowText = {}, std::string bar = {}, bool anyTyped = false)
      : keys(std::move(pressedBy)),
        command(does),
        helpKeys(std::move(windowKeys)),
        helpText(std::move(windowText)),
        barText(std::move(bar)),
        anyCharacter(anyTyped) {}

  std::vector<Key> keys;
  Command command;
  // The F1 window's line: the keys as it names them and what they do. Rows that do the two
  // halves of one thing (up and down) share a line, which is listed once. Empty: not listed.
  std::string helpKeys;
  std::string helpText;
  // The row's word in the key help row; empty: not named there.
  std::string barText;
  // Named there only in a row wider than the 80 columns the screens were laid out for, where
  // the other words leave it room: an 80-column row keeps the words it always had.
  bool barWhenWide = false;
  // Also pressed by any typed character from '!' on (not 127) that no other row takes.
  bool anyCharacter = false;
};

template <typename Command>
using KeyTable = std::vector<KeyRow<Command>>;

// `row`, its key help word named only in a row wider than 80 columns.
template <typename Command>
KeyRow<Command> WhenWide(KeyRow<Command> row) {
  row.barWhenWide = true;
  return row;
}

// The row that `key` presses, or nothing.
template <typename Command>
const KeyRow<Command>* FindKey(const KeyTable<Command>& table, Key key) {
  for (const KeyRow<Command>& row : table)
    for (const Key named : row.keys)
      if (IsKey(key, named)) return &row;
  if (key.ch > ' ' && key.ch != 127)
    for (const KeyRow<Command>& row : table)
      if (row.anyCharacter) return &row;
  return nullptr;
}

struct HelpLine {
  std::string keys;
  std::string text;
  bool operator==(const HelpLine&) const = default;
};

// The F1 window's lines of a table, each once, in the order of the rows.
template <typename Command>
std::vector<HelpLine> HelpLines(const KeyTable<Command>& table) {
  std::vector<HelpLine> lines;
  for (const KeyRow<Command>& row : table) {
    if (row.helpKeys.empty()) continue;
    HelpLine line{row.helpKeys, row.helpText};
    bool listed = false;
    for (const HelpLine& l : lines) listed = listed || l == line;
    if (!listed) lines.push_back(std::move(line));
  }
  return lines;
}

// The key help row's text for a row `width` columns wide: "< " and the rows' words between
// commas, then " >". The words named only when wide come in where the whole text still fits.
template <typename Command>
std::string KeyHelpText(const KeyTable<Command>& table, int width = kScreenCols) {
  const auto text = [&](bool wide) {
    std::string out = "< ";
    bool first = true;
    for (const KeyRow<Command>& row : table) {
      if (row.barText.empty() || (row.barWhenWide && !wide)) continue;
      if (!first) out += ", ";
      out += row.barText;
      first = false;
    }
    return out + " >";
  };
  if (width > kScreenCols) {
    std::string wide = text(true);
    if (static_cast<int>(wide.size()) <= width) return wide;
  }
  return text(false);
}

// A window of keys in the middle of the screen, with a shadow: `title` on its top edge, a line
// for each key (its keys in a column `keyWidth` wide, then what it does) and "Any key closes
// this help" at its foot. It waits for a key and closes.
void ShowKeyWindow(Kit& kit, std::string_view title, int keyWidth,
                   const std::vector<HelpLine>& lines);

}  // namespace inkpeek::ui
