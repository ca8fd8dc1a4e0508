#include "render/title_screen.h"

#include "app/app.h"

namespace inkpeek::render {

void ShowTitleScreen(App& app) {
  app.kit.console.SetWindow(1, 1, ui::kScreenCols, ui::kScreenRows);
  app.kit.console.SetTextAttr(0x07);
  app.kit.console.ClearWindow();
}

}  // namespace inkpeek::render
