#pragma once
// The kit's vertical menu.
#include <array>

#include "screen/short_string.h"
#include "ui/kit.h"

namespace inkpeek::ui {

constexpr int kMaxMenuItems = 30;

struct MenuSpec {
  ShortString<40> title;
  ShortString<40> subtitle;
  std::array<ShortString<40>, kMaxMenuItems> items;
  int itemCount = 0;
  bool AllowEsc = true;
  // Layout and colours; x or y 0 centres the box on the screen.
  int x = 0;
  int y = 0;
  int frameStyle = 5;
  int titleFg = 15, titleBg = 1;
  int itemFg = 7, itemBg = 1;
  int barFg = 15, barBg = 4;
};

// The kit's defaults: empty titles, a centred box of frame style 5, titles 15 on 1, items 7 on 1,
// the bar 15 on 4, Esc allowed.
void InitMenu(MenuSpec& menu);

// The prefix an item gets: digits for up to 9 items, F1-F10 for 10, letters for 11-26.
std::string MenuPrefix(int itemCount, int item);

// Shows the menu with the bar on `choice`; leaves the chosen item in `choice` and `code` 0, or
// `code` 1 after Esc when the menu allows it. A transient menu restores the screen under it.
void ShowMenu(Kit& kit, MenuSpec& menu, bool transient, int& choice, int& code);

}  // namespace inkpeek::ui
