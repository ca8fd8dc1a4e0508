#include "render/title_screen.h"

#include <string>

#include "render/ansi.h"
#include "render/colour_text.h"
#include "render/title_art.h"
#include "screen/version.h"

namespace inkpeek::render {

void ShowTitleScreen(ui::Kit& kit, AnsiState& ansi) {
  // The art is laid out for the whole screen.
  kit.console.SetWindow(1, 1, kScreenCols, kScreenRows);
  for (const std::string_view part : TitleText) WriteAnsi(kit, ansi, part);
  kit.console.MoveCursor(32, 16);
  WriteColoured(kit, std::string("`%Version ") + kProgramVersion);
}

}  // namespace inkpeek::render
