#pragma once
// The configuration record held in INKPEEK.CFG, and the run's current game.
#include <array>
#include <string>
#include <string_view>

#include "screen/short_string.h"

namespace inkpeek::config {

// A path on the host holds whatever the host allows: a path cut short can name another
// directory. Only the screens cut what they show.
using HostPath = ShortString<std::string_view::npos>;

struct GameSlot {
  ShortString<30> Alias;
  HostPath Path;  // without a trailing separator after loading
};

struct ProgramConfig {
  ShortString<30> FirstName;
  ShortString<30> LastName;
  ShortString<30> BbsName;
  std::array<GameSlot, 3> Games;  // games 1-3 at indices 0-2
  HostPath EditorPath;
};

// The configuration as last read and the game the screens show: config/ keeps it and hands it
// down to the viewer and the game screens.
struct Session {
  ProgramConfig config;
  HostPath CurrentGameDir;
  ShortString<30> CurrentGameAlias;
};

// Every game file name: the game directory, a separator and the file's name.
std::string GameFile(const Session& session, std::string_view name);

}  // namespace inkpeek::config
