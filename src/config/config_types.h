#pragma once
// The configuration record held in INKPEEK.CFG.
#include <array>

#include "ui/short_string.h"

namespace inkpeek::config {

using ui::ShortString;

struct GameSlot {
  ShortString<30> Alias;
  ShortString<80> Path;  // without a trailing separator after loading
};

struct ProgramConfig {
  ShortString<30> FirstName;
  ShortString<30> LastName;
  ShortString<30> BbsName;
  std::array<GameSlot, 3> Games;  // games 1-3 at indices 0-2
  ShortString<80> EditorPath;
};

}  // namespace inkpeek::config
