#pragma once
// The two file choosers of the main menu (the game's mail files and any file of the game
// directory) and the size guard in front of the viewer.
#include <cstdint>

namespace inkpeek {
struct App;
}

namespace inkpeek::viewer {

// The largest file, in bytes, that the viewer is handed.
inline constexpr std::int16_t kMaxViewSize = 15000;

// Lists app.FileMask ("MAIL*.DAT") in the game directory and shows the chosen file, pass after
// pass, until the list is left with Esc or F3 or no mail file is left.
void ChooseMailFile(App& app);

// Lists app.FileMask ("*.*") with directories and typed names, pass after pass, until the list
// is left with Esc or F3.
void ChooseAnyFile(App& app);

// True when app.ViewFile may be shown: at most kMaxViewSize bytes, or missing. Shows the
// refusal itself.
bool FileSizeOk(App& app);

}  // namespace inkpeek::viewer
