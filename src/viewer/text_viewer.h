#pragma once
// The scrolling text viewer that every "view" action ends in.
#include <functional>

namespace inkpeek {
struct App;
}

namespace inkpeek::viewer {

// Shows app.ViewFile full screen until Esc; returns at once when the file does not exist.
// The Add action is handed in by the caller (board posting); empty: no posting.
void ViewTextFile(App& app, const std::function<void(App&)>& addAction = {});

}  // namespace inkpeek::viewer
