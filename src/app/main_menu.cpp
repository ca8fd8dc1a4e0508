#include "app/main_menu.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/select_game.h"
#include "config/settings_screen.h"
#include "game/board_post.h"
#include "game/boards.h"
#include "game/roster.h"
#include "host/files.h"
#include "render/title_screen.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/menu.h"
#include "ui/notice.h"
#include "viewer/file_choosers.h"
#include "viewer/text_viewer.h"

namespace inkpeek {
namespace {

enum class Outcome { kDone, kRefused, kQuit };

// Game `number` (1-3) as loaded.
void MakeGameCurrent(App& app, int number) {
  // Slots are stored from index 0, so game 3 is Games[2]. The number is not checked here: callers
  // must pass 1 to 3.
  const config::GameSlot& game = app.config.Games[static_cast<std::size_t>(number - 1)];
  app.CurrentGameAlias = game.Alias;
  app.CurrentGameDir = game.Path;
}

void MakeGameOneCurrent(App& app) {
  MakeGameCurrent(app, 1);
}

// `file` opens; when it does not, the sysop is told why and the item is refused.
bool Opens(App& app, const std::string& file) {
  // Words for what is no file to show, as the command line's show has them.
  switch (host::KindOf(file)) {
    case host::FileKind::kDirectory:
      ui::Tell(app.kit, host::ShownPath(file) + ": is a directory.");
      return false;
    case host::FileKind::kOther:
      ui::Tell(app.kit, host::ShownPath(file) + ": not a regular file.");
      return false;
    default:
      break;
  }
  try {
    const host::FileReader probe(file);
  } catch (const host::IoError& error) {
    ui::TellIoError(app.kit, file, error.code);
    return false;
  }
  return true;
}

// A text file of the game: refused, with the reason, when it does not open.
Outcome ViewGameText(App& app, std::string_view name) {
  const std::string file = config::GameFile(app, name);
  if (!Opens(app, file)) return Outcome::kRefused;
  viewer::ViewTextFile(app.kit, file, config::EditorSetting(app.config), app.viewerMemory);
  return Outcome::kDone;
}

// A board of the game, offered Add: refused, with the reason, when it does not open.
template <game::Board kBoard>
Outcome ViewBoard(App& app) {
  const game::BoardRow& row = game::RowOf(kBoard);
  const std::string file = config::GameFile(app, row.file);
  if (!Opens(app, file)) return Outcome::kRefused;
  viewer::ViewTextFile(
      app.kit, file, config::EditorSetting(app.config), app.viewerMemory, [&app, &file, &row] {
        game::PostToBoard(app.kit, app.DirectWriteColours, file, row.garden, app.keptPost);
      });
  return Outcome::kDone;
}

void EditConfiguration(App& app) {
  // A directory of that name is no configuration, and no file can be saved in its place: say
  // so rather than ask for settings that would end in a run-time error.
  if (host::KindOf(config::kConfigFileName) == host::FileKind::kDirectory) {
    app.kit.MessageBox(12, 10, ui::Fg(ui::Role::kMessage), ui::Bg(ui::Role::kMessage), 2,
                       " INKPEEK.CFG is a directory: no settings can be saved! ");
    return;
  }
  if (!config::ConfigPresent()) {
    config::PromptSettings(app.kit, app.config, true, ' ');
    config::SettingsScreen(app.kit, app.DirectWriteColours, app.config);
  } else {
    // What cannot be read is never written over: its settings would be lost.
    if (const int error = config::LoadConfig(app.config); error != 0) {
      ui::TellIoError(app.kit, config::kConfigFileName, error, "The settings cannot be saved");
      return;
    }
    // The screen saves on its way out and reads the file back.
    config::SettingsScreen(app.kit, app.DirectWriteColours, app.config);
  }
  MakeGameOneCurrent(app);
}

// The players' handles, to show beside their mail files; none when PLAYER.DAT is no file or
// cannot be read, which matters only to the lists by player.
std::vector<std::string> PlayerHandles(const config::Session& session) {
  try {
    return game::LoadRoster(session, true).value_or(std::vector<std::string>{});
  } catch (const host::IoError&) {
    return {};
  }
}

Outcome BrowseRoster(App& app, bool byHandle) {
  game::BrowseMailByPlayer(app.kit, app, byHandle, app.viewerMemory);
  return Outcome::kDone;
}

// One entry of the main menu: its label and what it runs. Every entry but the configuration
// and Quit needs a configuration first.
struct MenuEntry {
  const char* label;
  Outcome (*run)(App& app);
};

template <game::Board kBoard>
constexpr MenuEntry BoardEntry() {
  return {game::RowOf(kBoard).menuLabel, &ViewBoard<kBoard>};
}

constexpr std::array<MenuEntry, 12> kMainMenu{{
    {"  View mail by raw mail##.dat",
     [](App& app) {
       viewer::ChooseMailFile(app.kit, app, "MAIL*.DAT", app.viewerMemory,
                              [&app] { return PlayerHandles(app); });
       return Outcome::kDone;
     }},
    {"  View mail by player handle", [](App& app) { return BrowseRoster(app, true); }},
    {"  View mail by player real name", [](App& app) { return BrowseRoster(app, false); }},
    BoardEntry<game::Board::kTavern>(),
    {"  View Daily Happenings (lognow.txt)",
     [](App& app) { return ViewGameText(app, "LOGNOW.TXT"); }},
    BoardEntry<game::Board::kGarden>(),
    BoardEntry<game::Board::kInn>(),
    {"  View The Dirt         (dirt.txt)", [](App& app) { return ViewGameText(app, "DIRT.TXT"); }},
    {"  View almost anything",
     [](App& app) {
       viewer::ChooseAnyFile(app.kit, app, "*.*", app.viewerMemory);
       return Outcome::kDone;
     }},
    {"  Create/Edit Configuration",
     [](App& app) {
       EditConfiguration(app);
       return Outcome::kDone;
     }},
    {"  Select game to View!",
     [](App& app) {
       config::SelectGame(app.kit, app.DirectWriteColours, app);
       return Outcome::kDone;
     }},
    {"  Quit", [](App&) { return Outcome::kQuit; }},
}};

constexpr int kConfigurationEntry = 10;
constexpr int kSelectGameEntry = 11;
constexpr int kQuitEntry = 12;

void DrawMainScreen(App& app, ui::MenuSpec& menu) {
  config::LoadConfig(app.config);
  ui::PaintBackground(app.kit);
  app.kit.HideCursor();
  menu = ui::InitMenu();
  menu.AllowEsc = false;
  menu.title = std::string(kProgramTitle) + " " + kProgramVersion;
  menu.subtitle = "Now Viewing " + app.CurrentGameAlias;
  for (std::size_t i = 0; i < kMainMenu.size(); ++i) menu.items[i] = kMainMenu[i].label;
  menu.itemCount = static_cast<int>(kMainMenu.size());
}

// Why `item` cannot run yet, told to the sysop; false when it can. `configError` is what the
// menu's own read of INKPEEK.CFG met.
bool Refused(App& app, int item, int configError) {
  if (item == kQuitEntry || item == kConfigurationEntry) return false;
  if (host::KindOf(config::kConfigFileName) == host::FileKind::kDirectory) {
    ui::Tell(app.kit, "INKPEEK.CFG is a directory: there is no configuration.");
    return true;
  }
  if (!config::ConfigPresent()) {
    ui::Tell(app.kit, "No INKPEEK.CFG yet: J makes one.");
    return true;
  }
  if (configError != 0) {
    ui::TellIoError(app.kit, config::kConfigFileName, configError);
    return true;
  }
  if (item >= kSelectGameEntry) return false;
  if (!config::GamePathSet(app.CurrentGameDir)) {
    ui::Tell(app.kit, "This game has no path yet: J sets it.");
    return true;
  }
  if (host::KindOf(app.CurrentGameDir) != host::FileKind::kDirectory) {
    ui::TellIoError(app.kit, app.CurrentGameDir, host::kPathNotFound, "J sets the path");
    return true;
  }
  // A directory that cannot be listed hides every file of the game, even from a look by name.
  if (std::vector<host::DirEntry> entries;
      !host::ListDirectory(app.CurrentGameDir, "*.*", false, entries)) {
    ui::TellIoError(app.kit, app.CurrentGameDir, host::kAccessDenied);
    return true;
  }
  return false;
}

Outcome RunEntry(App& app, int item, int configError) {
  if (item < 1 || item > static_cast<int>(kMainMenu.size())) return Outcome::kRefused;
  if (Refused(app, item, configError)) return Outcome::kRefused;
  return kMainMenu[static_cast<std::size_t>(item - 1)].run(app);
}

}  // namespace

void StartUp(App& app, int startGame) {
  app.kit.shadowColour = ui::Fg(ui::Role::kShadow);
  app.kit.mouseEnabled = false;
  app.kit.HideCursor();
  render::ShowTitleScreen(app.kit, app.ansi);
  app.kit.Pause(2000);
  config::LoadConfig(app.config);
  MakeGameCurrent(app, startGame >= 1 && startGame <= 3 ? startGame : 1);
  app.MenuChoice = 1;
}

void RunMainMenu(App& app) {
  ui::MenuSpec menu;
  for (;;) {
    DrawMainScreen(app, menu);
    Outcome outcome;
    do {
      const int configError = config::LoadConfig(app.config);
      app.MenuChoice = ui::ShowMenu(app.kit, menu, true, app.MenuChoice).item;
      outcome = RunEntry(app, app.MenuChoice, configError);
    } while (outcome == Outcome::kRefused);
    if (outcome == Outcome::kQuit) break;
  }
  render::ShowTitleScreen(app.kit, app.ansi);
  app.kit.Pause(1000);
  app.kit.RestoreScreenMode();
}

// The 0 stands for leaving through Quit; failures travel as exceptions, which GuardedRun turns
// into exit codes.
int RunProgram(App& app, int startGame) {
  StartUp(app, startGame);
  RunMainMenu(app);
  return 0;
}

}  // namespace inkpeek
