#pragma once
// The kit's list picker: a framed box of items with a highlight bar.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/kit.h"

namespace inkpeek::ui {

// The tag shown beside a tagged item when tagging is on.
inline constexpr std::uint8_t kTagMark = 251;

// What the list picker's key hook tells it to do with the key it has just read.
enum class ListAction { kGoOn, kStop };

struct ListOptions {
  int topRow = 0;  // 0: the box is centred vertically
  int rows = 10;   // rows of items shown
  std::uint8_t leftMark = ' ';
  std::uint8_t rightMark = ' ';
  bool tagging = false;  // Space tags items
  // Called after every key with the key (which it may change) and the item under the bar;
  // kStop ends the list on that key.
  std::function<ListAction(Key& key, int current)> keyHook;
  // A list that grows with the window: called after the window changed size to paint the screen
  // under the list at its new size and to set the list's rows for it. The bar and the top item
  // stay. Without it the list keeps its place in its screen of fixed size.
  std::function<void(ListOptions& list)> resized;
};

// Where a list stands: the item under the bar and the first item shown, 1 for the first.
struct ListPlace {
  int current = 1;
  int top = 1;
  bool operator==(const ListPlace&) const = default;
};

// How a list ended: Enter, Esc (or any key on an empty list), or the hook's kStop.
enum class ListEnd { kEnter, kEsc, kStopped };

struct ListPick {
  ListEnd end = ListEnd::kEsc;
  ListPlace place;  // where the list stood when it ended
};

// Shows the first `count` (at most 255) of `items`, each cut to `itemLength`, in a single-line
// box 14 on 1 centred across the screen (and down it when options.topRow is 0), as wide as the
// longest item needs; items 7 on 1, the bar 15 on 4 between the options' two marks, starting
// where `from` stood.
// Keys: Up and Down (wrapping when all items fit in the rows), PgUp, PgDn, Home, End, a letter
// to the next item whose first capital is that letter, Space toggling a tag when tagging is on;
// Enter or Esc ends it. After each key options.keyHook gets the key and the item under the
// bar; when it answers kStop the picker ends on that key at once (Enter still chooses, and the
// end is kStopped). The box stays on the screen. With a count of 0 an empty box waits for one
// key and the place is kept. `tags`, when given, holds one flag per item in and out.
ListPick PickFromList(Kit& kit, const ListOptions& options, const std::vector<std::string>& items,
                      int itemLength, int count, ListPlace from = {},
                      std::vector<bool>* tags = nullptr);

}  // namespace inkpeek::ui
