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
MenuSpec InitMenu();

// The prefix an item gets: digits for up to 9 items, F1-F10 for 10, letters for 11-26.
std::string MenuPrefix(int itemCount, int item);

// How a menu ended: an item chosen, or Esc where the menu allows it (or a menu of no items).
enum class MenuEnd { kChosen, kEsc };

struct MenuPick {
  MenuEnd end = MenuEnd::kChosen;
  int item = 1;  // the item chosen, or the one under the bar at Esc
};

// Shows the menu with the bar on item `start`. A transient menu restores the screen under it.
// A menu of no items ends at once as after Esc, on `start`.
MenuPick ShowMenu(Kit& kit, const MenuSpec& menu, bool transient, int start);

}  // namespace inkpeek::ui
