#pragma once
// What the screens of config/ and above are handed, in one place for tests: the renderers'
// stage and the session (the configuration and the current game).
#include "config/config_types.h"
#include "support/render_stage.h"

namespace inkpeek::testing {

struct SessionStage : RenderStage, config::Session {
  explicit SessionStage(Terminal& terminal) : RenderStage(terminal) {}
};

}  // namespace inkpeek::testing
