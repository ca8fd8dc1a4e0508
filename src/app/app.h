#pragma once
// Program-wide state: one App that every procedure of the program takes by reference.
#include "config/config_types.h"
#include "render/render_state.h"
#include "ui/kit.h"
#include "ui/short_string.h"

namespace inkpeek {

using ui::ShortString;

inline constexpr const char* kProgramTitle = "L.O.R.D. Inkpeek";
inline constexpr const char* kProgramVersion = "1.1";

struct App {
  explicit App(ui::Terminal& terminal) : kit(terminal) {}

  ui::Kit kit;
  config::ProgramConfig config;
  ShortString<80> CurrentGameDir;
  ShortString<30> CurrentGameAlias;
  // The viewer's inputs.
  ShortString<80> ViewFile;
  bool AllowAdd = false;
  bool GardenFormat = false;
  ShortString<80> FileMask;
  int MenuChoice = 1;
  bool RosterByHandle = true;
  render::DirectColours DirectWriteColours;
  render::AnsiState ansi;
};

// Every game file name: the game directory, a separator and the file's name.
std::string GameFile(const App& app, std::string_view name);

}  // namespace inkpeek
