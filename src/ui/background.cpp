/*
 * Paints the backdrop; SetBackground comes first because ClearWindow blanks with that attribute.
 */
#include "ui/background.h"

namespace inkpeek::ui {

void PaintBackground(Kit& kit) {
  kit.console.SetBackground(0);
  kit.console.ClearWindow();
  kit.FillArea(1, 1, kScreenCols, kScreenRows, 0, 1, 177);
}

}  // namespace inkpeek::ui
