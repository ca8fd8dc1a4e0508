/*
 * Paints the patterned ground over the whole screen and leaves the same cell as its surround.
 */
#include "ui/background.h"

#include "ui/colours.h"
namespace inkpeek::ui {

void PaintBackground(Kit& kit) {
  kit.console.SetBackground(Bg(Role::kCleared));
  kit.console.ClearWindow();
  kit.FillArea(1, 1, kit.screen.Cols(), kit.screen.Rows(), Fg(Role::kBackground),
               Bg(Role::kBackground), 177);
  // Keep glyph and colours equal to the fill's.
  kit.screen.surround = Cell{177, Attr(Fg(Role::kBackground), Bg(Role::kBackground))};
}

}  // namespace inkpeek::ui
