#include "viewer/file_choosers.h"

#include "host/files.h"
#include "ui/background.h"
#include "ui/file_picker.h"
#include "viewer/text_viewer.h"

namespace inkpeek::viewer {
namespace {

void SetMailListOptions(ui::PickFileOptions& o) {
  o = {};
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
}

void SetAnyFileListOptions(ui::PickFileOptions& o) {
  o = {};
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
}

// Picks until the chosen file passes the size guard; the options are set before every call.
int PickSizedFile(ui::Kit& kit, const config::Session& session, std::string_view mask,
                  void (*setOptions)(ui::PickFileOptions&), std::string& file) {
  int code = 0;
  do {
    setOptions(kit.pickFile);
    file = ui::PickFile(kit, session.CurrentGameDir, mask, code);
  } while (!FileSizeOk(kit, file));
  return code;
}

// A pick that ended without a file and without Esc or F3 (no memory, nothing to list, an
// unreadable directory) would end the same way at once on the next pass, so the chooser
// goes back to the main menu instead of asking again.
bool PassEndsChooser(const ui::Kit& kit, int code) {
  return kit.PickFileLeft || (code != ui::kPickChosen && code != ui::kPickLeft);
}

}  // namespace

bool FileSizeOk(ui::Kit& kit, std::string_view file) {
  if (host::FileSize(file) > kMaxViewSize) {
    kit.MessageBox(25, 12, 15, 4, 2, "File is too big!  Slam any key!");
    return false;
  }
  return true;
}

void ChooseMailFile(ui::Kit& kit, const config::Session& session, std::string_view mask,
                    ViewerMemory& memory) {
  for (;;) {
    kit.PickFileLeft = false;
    if (!host::FileExists(config::GameFile(session, mask))) return;
    ui::PaintBackground(kit);
    kit.OpenWindow(20, 5, 73, 9, 15, 1, 6);
    kit.WriteAt(22, 6, 15, 1, "Select the Lord mail file that you wish to spy on!");
    kit.WriteBetween(21, 72, 8, 15, 1, "Use the spacebar for more file info.");
    std::string file;
    const int code = PickSizedFile(kit, session, mask, SetMailListOptions, file);
    kit.CloseWindow();
    kit.pickFile = {};
    if (code == ui::kPickChosen) ViewTextFile(kit, file, session.config.EditorPath.view(), memory);
    if (PassEndsChooser(kit, code)) return;
  }
}

void ChooseAnyFile(ui::Kit& kit, const config::Session& session, std::string_view mask,
                   ViewerMemory& memory) {
  for (;;) {
    kit.PickFileLeft = false;
    ui::PaintBackground(kit);
    kit.WriteCentred(2, 15, 1, "Press F1 for Help");
    kit.WriteCentred(23, 15, 1, "Warning! Things get hairy with big files!");
    std::string file;
    const int code = PickSizedFile(kit, session, mask, SetAnyFileListOptions, file);
    kit.pickFile = {};
    if (code == ui::kPickChosen) ViewTextFile(kit, file, session.config.EditorPath.view(), memory);
    if (PassEndsChooser(kit, code)) return;
  }
}

}  // namespace inkpeek::viewer
