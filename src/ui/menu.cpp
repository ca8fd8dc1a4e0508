#include "ui/menu.h"

#include "screen/ascii.h"
#include "screen/keys.h"
#include "ui/key_table.h"

#include <algorithm>
#include <string>

namespace inkpeek::ui {

MenuSpec InitMenu() {
  return MenuSpec{};
}

std::string MenuPrefix(int itemCount, int item) {
  if (itemCount <= 9) return std::string(1, static_cast<char>('0' + item));
  if (itemCount == 10) return "F" + std::to_string(item);
  if (item <= 26) return std::string(1, static_cast<char>('A' + item - 1));
  return " ";
}

namespace {

enum class MenuCommand { kChoose, kEsc, kPrevious, kNext, kFirst, kLast };

// The bar's keys; an item's prefix key chooses it at once besides these.
const KeyTable<MenuCommand>& MenuKeys() {
  static const KeyTable<MenuCommand> kKeys = {
      {{keys::kEnter}, MenuCommand::kChoose},
      {{keys::kEsc}, MenuCommand::kEsc},
      {{keys::kUp, keys::kLeft}, MenuCommand::kPrevious},
      {{keys::kDown, keys::kRight, keys::kSpace}, MenuCommand::kNext},
      {{keys::kHome}, MenuCommand::kFirst},
      {{keys::kEnd}, MenuCommand::kLast},
  };
  return kKeys;
}

// The item a key chooses at once by its prefix, or 0.
int ItemForPrefixKey(const Key& key, int count) {
  if (count <= 9) {
    if (key.ch >= '1' && key.ch < '1' + count) return key.ch - '0';
  } else if (count == 10) {
    if (key.ch == 0 && Scan::FunctionNumber(key.scan) > 0) return Scan::FunctionNumber(key.scan);
  } else {
    const int item = AsciiUpper(static_cast<char>(key.ch)) - 'A' + 1;
    if (item >= 1 && item <= std::min(count, 26)) return item;
  }
  return 0;
}

struct Layout {
  int x1, y1, x2, y2;
  int firstItemRow;
  int prefixWidth;
};

Layout MenuLayout(const MenuSpec& m) {
  const int count = std::clamp(m.itemCount, 0, kMaxMenuItems);
  int prefixWidth = 1;
  for (int i = 1; i <= count; ++i)
    prefixWidth = std::max(prefixWidth, static_cast<int>(MenuPrefix(count, i).size()));
  int inner = std::max<int>(m.title.size(), m.subtitle.size());
  for (int i = 0; i < count; ++i)
    inner = std::max(inner, prefixWidth + 1 + static_cast<int>(m.items[i].size()));
  // With ten items, the longest of 20 characters, and shorter titles, the prefix takes 3, so inner
  // is 3 + 1 + 20 + 2 = 26 and the box is 28 wide.
  inner = std::min(inner + 2, 76);  // a blank either side
  int titleRows = (m.title.empty() ? 0 : 1) + (m.subtitle.empty() ? 0 : 1);
  const int height = 2 + titleRows + (titleRows ? 1 : 0) + count;
  const int width = inner + 2;
  Layout l{};
  l.x1 = m.x > 0 ? m.x : (kScreenCols - width) / 2 + 1;
  l.y1 = m.y > 0 ? m.y : std::max(1, (kScreenRows - height) / 2 + 1);
  l.x2 = l.x1 + width - 1;
  l.y2 = l.y1 + height - 1;
  // The rule under the titles takes a row only when there is a title; DrawMenu has to fill exactly
  // the rows counted here.
  l.firstItemRow = l.y1 + 1 + titleRows + (titleRows ? 1 : 0);
  l.prefixWidth = prefixWidth;
  return l;
}

void DrawItem(Kit& kit, const MenuSpec& m, const Layout& l, int item, bool bar) {
  std::string prefix = MenuPrefix(m.itemCount, item);
  // Pads F1 to the width of F10 so that the item texts line up.
  prefix.resize(static_cast<std::size_t>(l.prefixWidth), ' ');
  const std::string text = " " + prefix + " " + m.items[item - 1].str();
  const int fg = bar ? m.barFg : m.itemFg;
  const int bg = bar ? m.barBg : m.itemBg;
  kit.WriteAt(l.x1 + 1, l.firstItemRow + item - 1, fg, bg, PadRight(text, l.x2 - l.x1 - 1, ' '));
}

void DrawMenu(Kit& kit, const MenuSpec& m, const Layout& l) {
  kit.OpenWindow(l.x1, l.y1, l.x2, l.y2, m.titleFg, m.titleBg, m.frameStyle);
  // Has to follow OpenWindow, since it overwrites the top edge of the frame, corners included.
  if (m.frameStyle == 5)
    for (int x = l.x1; x <= l.x2; ++x) kit.screen.Put(x, l.y1, {223, Attr(m.titleFg, m.titleBg)});
  int row = l.y1 + 1;
  for (const auto* t : {&m.title, &m.subtitle}) {
    if (t->empty()) continue;
    kit.WriteBetween(l.x1 + 1, l.x2 - 1, row++, m.titleFg, m.titleBg, t->view());
  }
  if (row > l.y1 + 1) {
    kit.FillArea(l.x1 + 1, row, l.x2 - 1, row, m.titleFg, m.titleBg, 196);
  }
  for (int i = 1; i <= m.itemCount; ++i) DrawItem(kit, m, l, i, false);
}

}  // namespace

MenuPick ShowMenu(Kit& kit, const MenuSpec& asked, bool transient, int start) {
  // A copy: the item count is held to what the kit can show.
  MenuSpec menu = asked;
  menu.itemCount = std::clamp(menu.itemCount, 0, kMaxMenuItems);
  const int count = menu.itemCount;
  if (count == 0) return {MenuEnd::kEsc, start};
  const Layout l = MenuLayout(menu);
  const bool cursorWasVisible = kit.screen.cursorVisible;
  DrawMenu(kit, menu, l);
  kit.HideCursor();
  int bar = std::clamp(start, 1, count);
  MenuPick pick;
  for (;;) {
    DrawItem(kit, menu, l, bar, true);
    const Key key = kit.ReadKey();
    if (const int item = ItemForPrefixKey(key, count)) {
      pick = {MenuEnd::kChosen, item};
      break;
    }
    const KeyRow<MenuCommand>* row = FindKey(MenuKeys(), key);
    if (row == nullptr) continue;
    int next = bar;
    bool done = false;
    switch (row->command) {
      case MenuCommand::kChoose:
        pick = {MenuEnd::kChosen, bar};
        done = true;
        break;
      case MenuCommand::kEsc:
        // Without Esc the bar goes to the last item, which is the way out.
        if (menu.AllowEsc) {
          pick = {MenuEnd::kEsc, bar};
          done = true;
        } else {
          next = count;
        }
        break;
      case MenuCommand::kPrevious:
        next = bar == 1 ? count : bar - 1;
        break;
      case MenuCommand::kNext:
        next = bar % count + 1;
        break;
      case MenuCommand::kFirst:
        next = 1;
        break;
      case MenuCommand::kLast:
        next = count;
        break;
    }
    if (done) break;
    if (next != bar) {
      DrawItem(kit, menu, l, bar, false);
      bar = next;
    }
  }
  if (transient) {
    kit.CloseWindow();
  } else {
    DrawItem(kit, menu, l, pick.item, true);
    kit.screen.cursorVisible = cursorWasVisible;
  }
  return pick;
}

}  // namespace inkpeek::ui
