#include "config/select_game.h"

#include <array>
#include <string>

#include "app/app.h"
#include "render/colour_text.h"
#include "ui/background.h"

namespace inkpeek::config {

void SelectGame(App& app) {
  static constexpr std::array<const char*, 3> kLabels{"`%<`@1`%>`! ", "`%<`@2`%>`! ",
                                                      "`%<`@3`%>`! "};
  ui::Kit& kit = app.kit;
  ui::PaintBackground(kit);
  app.DirectWriteColours.bg = 1;
  kit.OpenWindow(10, 5, 70, 12, 15, 1, 2);
  kit.WriteBetween(12, 68, 6, 15, 1, "Select alias name of game to view!");
  for (std::size_t i = 0; i < kLabels.size(); ++i) {
    kit.console.MoveCursor(30, 8 + static_cast<int>(i));
    render::WriteColouredDirect(app, std::string(kLabels[i]) + app.config.Games[i].Alias.str());
  }

  // There is no way out without a game: Esc is ignored like every other key.
  int key = 0;
  while (key < '1' || key > '3') {
    key = kit.GetKey();
    if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  }
  const GameSlot& game = app.config.Games[static_cast<std::size_t>(key - '1')];
  app.CurrentGameDir = game.Path;
  if (!app.CurrentGameDir.empty() &&
      (app.CurrentGameDir.back() == '\\' || app.CurrentGameDir.back() == '/'))
    app.CurrentGameDir.pop_back();
  app.CurrentGameAlias = game.Alias;

  // Closed before the main screen paints, so the window stack never fills.
  kit.CloseWindow();
}

}  // namespace inkpeek::config
