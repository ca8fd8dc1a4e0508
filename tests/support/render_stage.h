#pragma once
// What the screens of the renderers' layer are handed, in one place for tests: the kit on a
// terminal and the renderers' own state.
#include "render/render_state.h"
#include "screen/terminal.h"
#include "ui/kit.h"

namespace inkpeek::testing {

struct RenderStage {
  explicit RenderStage(Terminal& terminal) : kit(terminal) {}
  ui::Kit kit;
  render::AnsiState ansi;
  render::DirectColours DirectWriteColours;
};

}  // namespace inkpeek::testing
