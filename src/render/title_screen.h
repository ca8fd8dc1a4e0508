#pragma once
namespace inkpeek {
struct App;
}

namespace inkpeek::render {

// Draws the title art and the version line on the whole screen.
void ShowTitleScreen(App& app);

}  // namespace inkpeek::render
