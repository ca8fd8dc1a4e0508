#pragma once
// The settings screen: ten prompts that create the configuration, and the "Current Settings!"
// window that changes one value at a time.
#include "config/config_types.h"
#include "render/render_state.h"
#include "ui/kit.h"

namespace inkpeek::config {

// With `all`: the ten prompts in order (F, L, B, 1, 2, 3, 4, 5, 6, E), then SaveConfig.
// Otherwise the one prompt of `key` (an upper-case letter or digit of the ten), not saved.
void PromptSettings(ui::Kit& kit, ProgramConfig& config, bool all, char key);

// Shows the ten values until Esc; a value's key prompts for it. Esc saves, and the file is then
// read back.
void SettingsScreen(ui::Kit& kit, render::DirectColours& colours, ProgramConfig& config);

}  // namespace inkpeek::config
