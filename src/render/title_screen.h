#pragma once
// The title screen shown at start-up and on the way out.
#include "render/render_state.h"
#include "ui/kit.h"

namespace inkpeek::render {

// Draws the title art and the version line on the whole screen.
void ShowTitleScreen(ui::Kit& kit, AnsiState& ansi);

}  // namespace inkpeek::render
