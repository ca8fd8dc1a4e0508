#pragma once
// The scrolling text viewer that every "view" action ends in.
#include <cstddef>
#include <functional>
#include <string_view>

#include "ui/kit.h"

namespace inkpeek::viewer {

// A line of a viewed file keeps its first 100 characters.
inline constexpr std::size_t kViewLineMax = 100;

// Shows `file` (a DOS-style name) full screen until Esc; returns at once when it does not exist.
// E runs the editor at `editorPath` on it. Add is offered exactly when an action is handed in
// (board posting); the file is shown afresh after it.
void ViewTextFile(ui::Kit& kit, std::string_view file, std::string_view editorPath,
                  const std::function<void()>& addAction = {});

}  // namespace inkpeek::viewer
