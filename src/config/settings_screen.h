#pragma once
// The settings screen: ten prompts that create the configuration, and the "Current Settings!"
// window that changes one value at a time.
#include "config/config_types.h"
#include "render/render_state.h"
#include "ui/kit.h"

namespace inkpeek::config {

// With `all`: the ten prompts in order (F, L, B, 1, 2, 3, 4, 5, 6, E), then SaveConfig; Esc in
// a prompt stores the default text. Otherwise the one prompt of `key` (an upper-case letter or
// digit of the ten), not saved; Esc keeps the value. A save that fails is told in a message
// box and the values stay in `config`.
void PromptSettings(ui::Kit& kit, ProgramConfig& config, bool all, char key);

// Shows the ten values until Esc; a value's key prompts for it. Esc saves, and the file is then
// read back. A save that fails is told and the screen stays with the values as they were: Esc
// tries again, and Q then leaves without saving.
void SettingsScreen(ui::Kit& kit, render::DirectColours& colours, ProgramConfig& config);

}  // namespace inkpeek::config
