#pragma once
// Program-wide state: the one composition of what the layers below keep for the whole run.
// Each screen is handed only the parts it uses; nothing below app/ includes this header.
#include "config/config_types.h"
#include "game/board_post.h"
#include "render/render_state.h"
#include "screen/short_string.h"
#include "screen/version.h"
#include "ui/kit.h"
#include "viewer/text_viewer.h"

namespace inkpeek {

// The configuration and the current game come from config::Session.
struct App : config::Session {
  explicit App(Terminal& terminal) : kit(terminal) {}

  ui::Kit kit;
  int MenuChoice = 1;
  render::DirectColours DirectWriteColours;
  render::AnsiState ansi;
  game::KeptMessage keptPost;
  viewer::ViewerMemory viewerMemory;
};

}  // namespace inkpeek
