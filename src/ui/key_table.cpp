/*
 * Sizes a framed box from the help lines, draws it centred over the current screen, and relies on
 * the kit's saved windows to bring back what it covered.
 */
#include "ui/key_table.h"

#include <algorithm>

#include "ui/colours.h"

namespace inkpeek::ui {

void ShowKeyWindow(Kit& kit, std::string_view title, int keyWidth,
                   const std::vector<HelpLine>& lines) {
  constexpr int kFg = Fg(Role::kKeys);
  constexpr int kKeyFg = Fg(Role::kKeyNames);
  constexpr int kBg = Bg(Role::kKeys);
  int width = 0;
  for (const HelpLine& line : lines)
    width = std::max(width, keyWidth + static_cast<int>(line.text.size()));
  const int height = static_cast<int>(lines.size()) + 4;  // frame, blank row, close note
  // The 4 is a frame column and a blank one on either side: width 40 on 80 columns gives columns
  // 19 to 62.
  const int x1 = (kit.screen.Cols() - (width + 4)) / 2 + 1;
  const int x2 = x1 + width + 3;
  const int y1 = (kit.screen.Rows() - height) / 2 + 1;
  const int y2 = y1 + height - 1;
  // Asked before opening: with the stack full nothing is pushed, and CloseWindow would take down
  // the window beneath.
  const bool saved = kit.SavedWindows() < Kit::kMaxSavedWindows;
  kit.OpenWindow(x1, y1, x2, y2, kFg, kBg, 7);
  kit.WriteBetween(x1, x2, y1, kFg, kBg, title);
  int y = y1 + 1;
  for (const HelpLine& line : lines) {
    kit.WriteAt(x1 + 2, y, kKeyFg, kBg, line.keys);
    kit.WriteAt(x1 + 2 + keyWidth, y++, kFg, kBg, line.text);
  }
  kit.WriteBetween(x1, x2, y2 - 1, kKeyFg, kBg, "Any key closes this help");
  kit.ReadKey();
  if (saved) kit.CloseWindow();
}

}  // namespace inkpeek::ui
