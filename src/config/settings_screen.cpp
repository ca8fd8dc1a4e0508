#include "config/settings_screen.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "host/io_error.h"
#include "render/colour_text.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/field.h"
#include "ui/notice.h"

namespace inkpeek::config {
namespace {

struct Setting {
  char key;
  const char* prompt;
  int width;                  // characters that can be typed
  bool clearFirst;            // an alias starts a new screen shared with its path
  std::string_view fallback;  // stored for a value left empty
  const char* label;          // 30 characters with its colour codes, 20 columns on the screen
  // The screen code reaches a value only through these two. Whether it gets into INKPEEK.CFG is
  // decided by ForEachField in config_file.cpp, whose order differs from this table's.
  std::string_view (*get)(const ProgramConfig&);
  void (*set)(ProgramConfig&, std::string_view);
};

// In prompt order, which is also the order of the rows on the settings screen.
const std::array<Setting, 10> kSettings{{
    {'F', " Enter your first name: ", 54, false, "your first name",
     "`%<`@F`%>`! First name    `$: ", [](const ProgramConfig& c) { return c.FirstName.view(); },
     [](ProgramConfig& c, std::string_view v) { c.FirstName = v; }},
    {'L', " Enter your last name: ", 55, false, "your last name",
     "`%<`@L`%>`! Last name     `$: ", [](const ProgramConfig& c) { return c.LastName.view(); },
     [](ProgramConfig& c, std::string_view v) { c.LastName = v; }},
    {'B', " Enter your bbs name: ", 56, false, "bbs name",
     "`%<`@B`%>`! BBS name      `$: ", [](const ProgramConfig& c) { return c.BbsName.view(); },
     [](ProgramConfig& c, std::string_view v) { c.BbsName = v; }},
    {'1', " First game alias : ", 25, true, "First game alias", "`%<`@1`%>`! 1st game aka  `$: ",
     [](const ProgramConfig& c) { return c.Games[0].Alias.view(); },
     [](ProgramConfig& c, std::string_view v) { c.Games[0].Alias = v; }},
    {'2', " FULL path to the first LORD game: ", 43, false, kGamePathDefaultTexts[0],
     "`%<`@2`%>`! 1st game path `$: ",
     [](const ProgramConfig& c) { return c.Games[0].Path.view(); },
     [](ProgramConfig& c, std::string_view v) { c.Games[0].Path = v; }},
    {'3', " Second game alias : ", 25, true, "Second game alias", "`%<`@3`%>`! 2nd game aka  `$: ",
     [](const ProgramConfig& c) { return c.Games[1].Alias.view(); },
     [](ProgramConfig& c, std::string_view v) { c.Games[1].Alias = v; }},
    {'4', " FULL path to the second LORD game: ", 42, false, kGamePathDefaultTexts[1],
     "`%<`@4`%>`! 2nd game path `$: ",
     [](const ProgramConfig& c) { return c.Games[1].Path.view(); },
     [](ProgramConfig& c, std::string_view v) { c.Games[1].Path = v; }},
    {'5', " Third game alias : ", 25, true, "Third game alias", "`%<`@5`%>`! 3rd game aka  `$: ",
     [](const ProgramConfig& c) { return c.Games[2].Alias.view(); },
     [](ProgramConfig& c, std::string_view v) { c.Games[2].Alias = v; }},
    {'6', " FULL path to the third LORD game: ", 43, false, kGamePathDefaultTexts[2],
     "`%<`@6`%>`! 3rd game path `$: ",
     [](const ProgramConfig& c) { return c.Games[2].Path.view(); },
     [](ProgramConfig& c, std::string_view v) { c.Games[2].Path = v; }},
    {'E', " Text editor PATH and NAME: ", 50, false, kEditorDefaultText,
     "`%<`@E`%>`! Editor        `$: ", [](const ProgramConfig& c) { return c.EditorPath.view(); },
     [](ProgramConfig& c, std::string_view v) { c.EditorPath = v; }},
}};

constexpr int kPromptRow = 10;
// Ten rows from here end at row 17, clear of the hint on row 19.
constexpr int kFirstValueRow = 8;
constexpr int kLabelColumn = 10;
// Columns between the value's start (30) and the window's right frame (75).
constexpr int kValueColumns = 45;

const Setting* FindSetting(char key) {
  for (const Setting& s : kSettings)
    if (s.key == key) return &s;
  return nullptr;
}

void ClearScreen(ui::Kit& kit) {
  ui::Console& console = kit.console;
  console.SetWindow(1, 1, kScreenCols, kScreenRows);
  console.SetBackground(ui::Bg(ui::Role::kCleared));
  console.ClearWindow();
}

// A prompt starts empty, and empty means the default text. Esc keeps the value the setting
// had, which in a new configuration is the default text.
void Prompt(ui::Kit& kit, ProgramConfig& config, const Setting& s, bool fresh) {
  if (s.clearFirst) ClearScreen(kit);
  const std::optional<std::string> typed =
      ui::ReadField(kit, 1, kPromptRow, s.width, s.prompt, 2, "", ui::kScreenFieldLook);
  if (!typed && !fresh) return;
  const std::string text = typed.value_or("");
  s.set(config, text.empty() ? s.fallback : std::string_view(text));
}

// Saves, or tells why not: the values stay as they are in memory either way.
bool TrySave(ui::Kit& kit, const ProgramConfig& config, std::string_view after) {
  try {
    SaveConfig(config);
    return true;
  } catch (const host::IoError& error) {
    ui::TellIoError(kit, kConfigFileName, error.code, after);
    return false;
  }
}

constexpr std::string_view kRetryHint = "Esc retries, Q leaves unsaved";

// A value with its colour codes, cut to `columns` shown characters so that a long path does
// not run over the frame.
std::string FitColumns(std::string_view text, int columns) {
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < text.size() && shown < columns; ++i) {
    out += text[i];
    // A backquote and the character after it are copied together and cost no column, so a code is
    // never split: "`2Seth" cut to 3 columns becomes "`2Set".
    if (text[i] == '`') {
      if (i + 1 < text.size()) out += text[++i];
    } else {
      ++shown;
    }
  }
  return out;
}

char UpperCase(std::uint8_t ch) {
  return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
}

}  // namespace

void PromptSettings(ui::Kit& kit, ProgramConfig& config, bool all, char key) {
  if (all) {
    ClearScreen(kit);
    for (const Setting& s : kSettings) Prompt(kit, config, s, true);
    TrySave(kit, config, "Not saved yet");
    return;
  }
  const Setting* s = FindSetting(key);
  if (s == nullptr) return;
  ClearScreen(kit);
  Prompt(kit, config, *s, false);
}

void SettingsScreen(ui::Kit& kit, render::DirectColours& colours, ProgramConfig& config) {
  // After a failed save Q leaves without saving: a disk that stays full or read-only must not
  // keep the sysop here.
  bool saveFailed = false;
  for (bool done = false; !done;) {
    ui::PaintBackground(kit);
    kit.OpenWindow(5, 5, 75, 21, ui::Fg(ui::Role::kWindow), ui::Bg(ui::Role::kWindow), 2);
    colours.bg = ui::Bg(ui::Role::kWindow);
    kit.WriteBetween(5, 75, 6, ui::Fg(ui::Role::kWindow), ui::Bg(ui::Role::kWindow),
                     "Current Settings!");
    int row = kFirstValueRow;
    for (const Setting& s : kSettings) {
      kit.console.MoveCursor(kLabelColumn, row++);
      render::WriteColouredDirect(kit, colours,
                                  std::string(s.label) + FitColumns(s.get(config), kValueColumns));
    }
    kit.WriteBetween(5, 75, 19, ui::Fg(ui::Role::kWindow), ui::Bg(ui::Role::kWindow),
                     "Select item to update or press ESC to quit!");

    // Keys that name no value are ignored.
    const Setting* chosen = nullptr;
    bool leaveUnsaved = false;
    while (chosen == nullptr) {
      const Key key = kit.GetKey();
      if (IsKey(key, keys::kEsc)) break;
      leaveUnsaved = saveFailed && key.ch != 0 && UpperCase(key.ch) == 'Q';
      if (leaveUnsaved) break;
      if (key.ch != 0) chosen = FindSetting(UpperCase(key.ch));
    }
    if (chosen != nullptr) {
      PromptSettings(kit, config, false, chosen->key);
    } else if (leaveUnsaved) {
      done = true;
    } else {
      saveFailed = !TrySave(kit, config, kRetryHint);
      done = !saveFailed;
    }
    // Closed before the next pass paints, so the window stack never fills.
    kit.CloseWindow();
  }
  LoadConfig(config);
}

}  // namespace inkpeek::config
