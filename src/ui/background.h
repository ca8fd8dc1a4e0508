#pragma once
#include "ui/kit.h"

namespace inkpeek::ui {

// Clears the console window to black, then fills every cell with the shade 177 in black on
// blue. The console background stays black, so a later ClearWindow clears to black.
void PaintBackground(Kit& kit);

}  // namespace inkpeek::ui
