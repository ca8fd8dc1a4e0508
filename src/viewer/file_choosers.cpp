#include "viewer/file_choosers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "host/files.h"
#include "screen/ascii.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/field.h"
#include "ui/file_picker.h"
#include "ui/notice.h"
#include "viewer/text_viewer.h"

namespace inkpeek::viewer {
namespace {

// The player's number in a mail file's name as the game writes it ("MAIL" and the number
// without leading zeros, ".DAT", in any case), or nothing.
std::optional<std::size_t> MailNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "MAIL", kSuffix = ".DAT";
  if (name.size() <= kPrefix.size() + kSuffix.size() ||
      !EqualsNoCase(name.substr(0, kPrefix.size()), kPrefix) ||
      !EqualsNoCase(name.substr(name.size() - kSuffix.size()), kSuffix))
    return std::nullopt;
  const std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  std::size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9' || n > 1'000'000) return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

ui::PickFileOptions MailListOptions(const MailOwners& owners) {
  ui::PickFileOptions o;
  o.numberOrder = true;
  if (owners) {
    o.owner = [handles = owners()](const std::string& name) {
      const std::optional<std::size_t> n = MailNumber(name);
      return n && *n < handles.size() ? handles[*n] : std::string();
    };
  }
  o.left = 1;
  o.top = 1;
  o.rows = 10;
  o.longView = false;
  o.shortColumns = 1;
  o.headerPanel = false;
  o.escLeaves = true;
  o.sort = ui::FileSort::kName;
  o.directories = false;
  o.typedNameEntry = false;
  return o;
}

ui::PickFileOptions AnyFileListOptions() {
  ui::PickFileOptions o;
  o.left = 13;
  o.top = 4;
  o.rows = 15;
  o.longView = true;
  o.shortColumns = 4;
  o.headerPanel = false;
  o.escLeaves = true;
  o.sort = ui::FileSort::kName;
  o.directories = true;
  o.typedNameEntry = true;
  o.entryFill = ui::kScreenFieldLook.fill;
  return o;
}

// How much bigger than 80 x 25 the kit's screen is, in columns on each side and in rows.
struct Grown {
  int cols;
  int rows;
};
Grown GrownBy(const ui::Kit& kit) {
  return {std::max(0, (kit.screen.Cols() - kScreenCols) / 2),
          std::max(0, kit.screen.Rows() - kScreenRows)};
}

// Picks until the chosen file passes the size guard. The list comes back where it stood after
// a refusal, and after a viewing on the next pass: in the directory the file was in, with the
// bar on it.
ui::PickedFile PickSizedFile(ui::Kit& kit, const config::Session& session, std::string_view mask,
                             const ui::PickFileOptions& options,
                             std::optional<ui::PickFilePlace>& place) {
  ui::PickedFile picked;
  do {
    picked = ui::PickFile(kit, options, session.CurrentGameDir, mask, place);
    if (picked.code == ui::PickFileCode::kChosen || picked.code == ui::PickFileCode::kLeft)
      place = picked.place;
  } while (!FileSizeOk(kit, picked.path));
  return picked;
}

// Only a chosen file leads to another pass. Esc and F3 leave; a pick that ended without a file
// and without them (no memory, nothing to list, an unreadable directory) would end the same
// way at once on the next pass, so the chooser goes back to the main menu instead of asking
// again.
bool PassEndsChooser(ui::PickFileCode code) {
  return code != ui::PickFileCode::kChosen;
}

// The game directory cannot be listed: said, for the chooser to end.
void TellUnreadable(ui::Kit& kit, const config::Session& session) {
  const bool there = host::KindOf(session.CurrentGameDir) == host::FileKind::kDirectory;
  ui::TellIoError(kit, session.CurrentGameDir, there ? host::kAccessDenied : host::kPathNotFound);
}

}  // namespace

bool FileSizeOk(ui::Kit& kit, std::string_view file) {
  if (host::FileSize(file) > kMaxViewSize) {
    kit.MessageBox(25, 12, ui::Fg(ui::Role::kMessage), ui::Bg(ui::Role::kMessage), 2,
                   "File is too big!  Slam any key!");
    return false;
  }
  return true;
}

void ChooseMailFile(ui::Kit& kit, const config::Session& session, std::string_view mask,
                    ViewerMemory& memory, const MailOwners& owners) {
  std::optional<ui::PickFilePlace> place;
  if (std::vector<host::DirEntry> entries;
      !host::ListDirectory(session.CurrentGameDir, mask, false, entries)) {
    TellUnreadable(kit, session);
    return;
  }
  ui::ScreenScope whole(kit, kit.WindowSize());
  // In a bigger window the header and the list move to the middle and the list grows down.
  const auto paint = [&kit, &whole](ui::PickFileOptions& options) {
    whole.Fit(kit.WindowSize());
    const Grown g = GrownBy(kit);
    ui::PaintBackground(kit);
    kit.OpenWindow(20 + g.cols, 5, 73 + g.cols, 9, ui::Fg(ui::Role::kWindow),
                   ui::Bg(ui::Role::kWindow), 6);
    kit.WriteAt(22 + g.cols, 6, ui::Fg(ui::Role::kWindow), ui::Bg(ui::Role::kWindow),
                "Select the Lord mail file that you wish to spy on!");
    kit.WriteBetween(21 + g.cols, 72 + g.cols, 8, ui::Fg(ui::Role::kWindow),
                     ui::Bg(ui::Role::kWindow), "Use the spacebar for more file info.");
    const ui::PickFileOptions fixed = MailListOptions({});
    options.left = fixed.left + g.cols;
    options.rows = fixed.rows + g.rows;
  };
  for (;;) {
    if (!host::FileExists(config::GameFile(session, mask))) return;
    ui::PickFileOptions options = MailListOptions(owners);
    paint(options);
    options.resized = [&kit, &paint](ui::PickFileOptions& o) {
      kit.CloseWindow();
      paint(o);
    };
    const ui::PickedFile picked = PickSizedFile(kit, session, mask, options, place);
    kit.CloseWindow();
    if (picked.code == ui::PickFileCode::kIoError) TellUnreadable(kit, session);
    if (picked.code == ui::PickFileCode::kChosen)
      ViewTextFile(kit, picked.path, config::EditorSetting(session.config), memory);
    if (PassEndsChooser(picked.code)) return;
  }
}

void ChooseAnyFile(ui::Kit& kit, const config::Session& session, std::string_view mask,
                   ViewerMemory& memory) {
  std::optional<ui::PickFilePlace> place;
  ui::ScreenScope whole(kit, kit.WindowSize());
  const auto paint = [&kit, &whole](ui::PickFileOptions& options) {
    whole.Fit(kit.WindowSize());
    const Grown g = GrownBy(kit);
    ui::PaintBackground(kit);
    kit.WriteCentred(2, ui::Fg(ui::Role::kWindow), ui::Bg(ui::Role::kWindow), "Press F1 for Help");
    kit.WriteCentred(23 + g.rows, ui::Fg(ui::Role::kWindow), ui::Bg(ui::Role::kWindow),
                     "Warning! Things get hairy with big files!");
    const ui::PickFileOptions fixed = AnyFileListOptions();
    options.left = fixed.left + g.cols;
    options.rows = fixed.rows + g.rows;
  };
  for (;;) {
    ui::PickFileOptions options = AnyFileListOptions();
    paint(options);
    options.resized = paint;
    const ui::PickedFile picked = PickSizedFile(kit, session, mask, options, place);
    if (picked.code == ui::PickFileCode::kIoError) TellUnreadable(kit, session);
    if (picked.code == ui::PickFileCode::kChosen)
      ViewTextFile(kit, picked.path, config::EditorSetting(session.config), memory);
    if (PassEndsChooser(picked.code)) return;
  }
}

}  // namespace inkpeek::viewer
