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
  int titleFg = Fg(Role::kWindow), titleBg = Bg(Role::kWindow);
  int itemFg = Fg(Role::kItem), itemBg = Bg(Role::kItem);
  int barFg = Fg(Role::kBar), barBg = Bg(Role::kBar);
};

// The kit's defaults: empty titles, a centred box of frame style 5, titles in the windows'
// colours, items and the bar in theirs, Esc allowed.
void InitMenu(MenuSpec& menu);

// The prefix an item gets: digits for up to 9 items, F1-F10 for 10, letters for 11-26.
std::string MenuPrefix(int itemCount, int item);

// Shows the menu with the bar on `choice`; leaves the chosen item in `choice` and `code` 0, or
// `code` 1 after Esc when the menu allows it. A transient menu restores the screen under it.
void ShowMenu(Kit& kit, MenuSpec& menu, bool transient, int& choice, int& code);

}  // namespace inkpeek::ui
