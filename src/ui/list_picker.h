#pragma once
// The kit's list picker: a framed box of items with a highlight bar.
#include <string>
#include <vector>

#include "ui/kit.h"

namespace inkpeek::ui {

// The tag shown beside a tagged item when tagging is on.
inline constexpr std::uint8_t kTagMark = 251;

// Shows the first `count` (at most 255) of `items`, each cut to `itemLength`, in a single-line
// box 14 on 1 centred across the screen (and down it when kit.list.topRow is 0), as wide as the
// longest item needs; items 7 on 1, the bar 15 on 4 between kit.list's two marks.
// Keys: Up and Down (wrapping when all items fit in the rows), PgUp, PgDn, Home, End, a letter
// to the next item whose first capital is that letter, Space toggling a tag when tagging is on;
// Enter or Esc ends it. After each key kit.list.keyHook gets the GetKey code and the item under
// the bar; when it answers kStop the picker ends on that key at once (Enter still chooses).
// Returns whether the hook stopped it on the last key read.
// kit.ListCurrentItem (the item under the bar, 1 for the first) and kit.ListTopItem (the first
// item shown) are kept between calls; kit.list goes back to its defaults when the picker ends.
// The box stays on the screen. With a count of 0 an empty box waits for one key and
// ListCurrentItem is left alone. `tags`, when given, holds one flag per item in and out.
bool PickFromList(Kit& kit, const std::vector<std::string>& items, int itemLength, int count,
                  std::vector<bool>* tags = nullptr);

// kit.list back to the kit's defaults.
void ResetListSettings(Kit& kit);

}  // namespace inkpeek::ui
