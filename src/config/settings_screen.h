#pragma once
// The settings screen: ten prompts that create the configuration, and the "Current Settings!"
// window that changes one value at a time.
namespace inkpeek {
struct App;
}

namespace inkpeek::config {

// With `all`: the ten prompts in order (F, L, B, 1, 2, 3, 4, 5, 6, E), then SaveConfig.
// Otherwise the one prompt of `key` (an upper-case letter or digit of the ten), not saved.
void PromptSettings(App& app, bool all, char key);

// Shows the ten values until Esc; a value's key prompts for it. Esc saves, and the file is then
// read back.
void SettingsScreen(App& app);

}  // namespace inkpeek::config
