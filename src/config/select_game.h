#pragma once
// The choice of the current game among the three configured ones.
#include "config/config_types.h"
#include "render/render_state.h"
#include "ui/kit.h"

namespace inkpeek::config {

// Shows the three aliases and waits for 1, 2 or 3 (no other key leaves); the chosen game
// becomes CurrentGameDir (one trailing separator removed) and CurrentGameAlias.
void SelectGame(ui::Kit& kit, render::DirectColours& colours, Session& session);

}  // namespace inkpeek::config
