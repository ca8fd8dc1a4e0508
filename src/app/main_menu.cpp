#include "app/main_menu.h"

#include <array>

#include "config/config_file.h"
#include "config/select_game.h"
#include "config/settings_screen.h"
#include "game/board_post.h"
#include "game/roster.h"
#include "platform/files.h"
#include "render/title_screen.h"
#include "ui/background.h"
#include "ui/menu.h"
#include "viewer/file_choosers.h"
#include "viewer/text_viewer.h"

namespace inkpeek {
namespace {

constexpr std::array<const char*, 12> kMainItems{
    "  View mail by raw mail##.dat",
    "  View mail by player handle",
    "  View mail by player real name",
    "  View Darkcloak Tavern (darkbar.txt)",
    "  View Daily Happenings (lognow.txt)",
    "  View The Flowers      (garden.txt)",
    "  View The Inn          (bar.txt)",
    "  View The Dirt         (dirt.txt)",
    "  View almost anything",
    "  Create/Edit Configuration",
    "  Select game to View!",
    "  Quit",
};

enum class Outcome { kDone, kRefused, kQuit };

void MakeGameOneCurrent(App& app) {
  app.CurrentGameAlias = app.config.Games[0].Alias;
  app.CurrentGameDir = app.config.Games[0].Path;
}

void DrawMainScreen(App& app, ui::MenuSpec& menu) {
  app.kit.field.fill = 178;
  app.kit.field.promptBg = 1;
  config::LoadConfig(app);
  ui::PaintBackground(app.kit);
  app.kit.HideCursor();
  ui::InitMenu(menu);
  menu.AllowEsc = false;
  menu.title = std::string(kProgramTitle) + " " + kProgramVersion;
  menu.subtitle = "Now Viewing " + app.CurrentGameAlias;
  for (std::size_t i = 0; i < kMainItems.size(); ++i) menu.items[i] = kMainItems[i];
  menu.itemCount = static_cast<int>(kMainItems.size());
}

// A text file of items 4 to 8: refused when it does not open.
Outcome ViewGameText(App& app, const char* name, bool allowAdd, bool garden) {
  app.ViewFile = GameFile(app, name);
  if (!CanOpenFile(app)) return Outcome::kRefused;
  app.AllowAdd = allowAdd;
  app.GardenFormat = garden;
  if (allowAdd)
    viewer::ViewTextFile(app, [](App& a) { game::PostToBoard(a); });
  else
    viewer::ViewTextFile(app);
  return Outcome::kDone;
}

void EditConfiguration(App& app) {
  if (!config::ConfigPresent()) {
    config::PromptSettings(app, true, ' ');
    config::SettingsScreen(app);
  } else {
    config::LoadConfig(app);
    config::SettingsScreen(app);
    config::SaveConfig(app);
    config::LoadConfig(app);
  }
  MakeGameOneCurrent(app);
}

void BrowseRoster(App& app, bool byHandle) {
  app.kit.ListTopItem = 1;
  app.kit.ListCurrentItem = 1;
  app.RosterByHandle = byHandle;
  game::BrowseMailByPlayer(app);
}

Outcome RunEntry(App& app, int item) {
  const bool configured = config::ConfigPresent();
  if (item == 12) return Outcome::kQuit;
  if (item != 10 && !configured) return Outcome::kRefused;
  switch (item) {
    case 1:
      app.FileMask = "MAIL*.DAT";
      viewer::ChooseMailFile(app);
      return Outcome::kDone;
    case 2:
      BrowseRoster(app, true);
      return Outcome::kDone;
    case 3:
      BrowseRoster(app, false);
      return Outcome::kDone;
    case 4:
      return ViewGameText(app, "DARKBAR.TXT", true, false);
    case 5:
      return ViewGameText(app, "LOGNOW.TXT", false, false);
    case 6:
      return ViewGameText(app, "GARDEN.TXT", true, true);
    case 7:
      return ViewGameText(app, "BAR.TXT", true, false);
    case 8:
      return ViewGameText(app, "DIRT.TXT", false, false);
    case 9:
      app.FileMask = "*.*";
      viewer::ChooseAnyFile(app);
      return Outcome::kDone;
    case 10:
      EditConfiguration(app);
      return Outcome::kDone;
    case 11:
      config::SelectGame(app);
      return Outcome::kDone;
    default:
      return Outcome::kRefused;
  }
}

}  // namespace

bool CanOpenFile(const App& app) {
  return platform::CanOpenFile(app.ViewFile.view());
}

void StartUp(App& app) {
  app.kit.shadowColour = 8;
  app.kit.mouseEnabled = false;
  app.kit.HideCursor();
  render::ShowTitleScreen(app);
  app.kit.Pause(2000);
  config::LoadConfig(app);
  MakeGameOneCurrent(app);
  app.MenuChoice = 1;
}

void RunMainMenu(App& app) {
  ui::MenuSpec menu;
  for (;;) {
    DrawMainScreen(app, menu);
    Outcome outcome;
    do {
      config::LoadConfig(app);
      app.AllowAdd = false;
      app.GardenFormat = false;
      int code = 0;
      ui::ShowMenu(app.kit, menu, true, app.MenuChoice, code);
      outcome = RunEntry(app, app.MenuChoice);
    } while (outcome == Outcome::kRefused);
    if (outcome == Outcome::kQuit) break;
  }
  render::ShowTitleScreen(app);
  app.kit.Pause(1000);
  app.kit.RestoreScreenMode();
}

int RunProgram(App& app) {
  StartUp(app);
  RunMainMenu(app);
  return 0;
}

}  // namespace inkpeek
