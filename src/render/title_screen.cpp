#include "render/title_screen.h"

#include <string>

#include "app/app.h"
#include "render/ansi.h"
#include "render/colour_text.h"
#include "render/title_art.h"

namespace inkpeek::render {

void ShowTitleScreen(App& app) {
  // The art is laid out for the whole screen.
  app.kit.console.SetWindow(1, 1, ui::kScreenCols, ui::kScreenRows);
  for (const std::string_view part : TitleText) WriteAnsi(app, part);
  app.kit.console.MoveCursor(32, 16);
  WriteColoured(app, std::string("`%Version ") + kProgramVersion);
}

}  // namespace inkpeek::render
