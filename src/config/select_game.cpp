#include "config/select_game.h"

#include <array>
#include <string>

#include "host/files.h"
#include "render/colour_text.h"
#include "ui/background.h"
#include "ui/colours.h"

namespace inkpeek::config {

void SelectGame(ui::Kit& kit, render::DirectColours& colours, Session& session) {
  static constexpr std::array<const char*, 3> kLabels{"`%<`@1`%>`! ", "`%<`@2`%>`! ",
                                                      "`%<`@3`%>`! "};
  ui::PaintBackground(kit);
  colours.bg = ui::Bg(ui::Role::kWindow);
  kit.OpenWindow(10, 5, 70, 12, ui::Fg(ui::Role::kWindow), ui::Bg(ui::Role::kWindow), 2);
  kit.WriteBetween(12, 68, 6, ui::Fg(ui::Role::kWindow), ui::Bg(ui::Role::kWindow),
                   "Select alias name of game to view!");
  for (std::size_t i = 0; i < kLabels.size(); ++i) {
    kit.console.MoveCursor(30, 8 + static_cast<int>(i));
    render::WriteColouredDirect(kit, colours,
                                std::string(kLabels[i]) + session.config.Games[i].Alias.str());
  }

  // There is no way out without a game: Esc is ignored like every other key.
  std::uint8_t key = 0;
  while (key < '1' || key > '3') key = kit.GetKey().ch;
  const GameSlot& game = session.config.Games[static_cast<std::size_t>(key - '1')];
  session.CurrentGameDir = game.Path;
  if (!session.CurrentGameDir.empty() && host::IsSeparator(session.CurrentGameDir.back()))
    session.CurrentGameDir.pop_back();
  session.CurrentGameAlias = game.Alias;

  // Closed before the main screen paints, so the window stack never fills.
  kit.CloseWindow();
}

}  // namespace inkpeek::config
