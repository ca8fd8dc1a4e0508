#include "ui/background.h"

#include "ui/colours.h"
namespace inkpeek::ui {

void PaintBackground(Kit& kit) {
  kit.console.SetBackground(Bg(Role::kCleared));
  kit.console.ClearWindow();
  kit.FillArea(1, 1, kScreenCols, kScreenRows, Fg(Role::kBackground), Bg(Role::kBackground), 177);
}

}  // namespace inkpeek::ui
