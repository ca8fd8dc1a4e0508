#include "game/roster.h"

#include <algorithm>

#include "config/config_file.h"
#include "host/files.h"
#include "render/colour_text.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/list_picker.h"
#include "ui/notice.h"
#include "viewer/text_viewer.h"

namespace inkpeek::game {
namespace {

constexpr std::size_t kHandleOffset = 0;
constexpr std::size_t kHandleMax = 20;
constexpr std::size_t kRealNameOffset = 21;
// The names shown at once and the row of the note below them, in a window of 25 rows.
constexpr int kRosterRows = 15;
constexpr int kRosterNoteRow = 20;

// A length-prefixed string at `offset` of the record: at most `max` characters and never past
// the record's end, whatever its length byte says.
std::string_view FieldAt(std::string_view record, std::size_t offset, std::size_t max) {
  // Where char is signed, a length byte of 200 would otherwise turn into a huge size and the real
  // name would come out 214 characters long.
  const std::size_t stored = static_cast<unsigned char>(record[offset]);
  const std::size_t room = record.size() - offset - 1;
  return record.substr(offset + 1, std::min({stored, max, room}));
}

}  // namespace

std::vector<std::string> ParseRoster(std::string_view data, bool byHandle) {
  std::vector<std::string> names;
  // Only whole records pass: 500 bytes hold two of 236, and the last 28 are ignored.
  for (std::size_t at = 0; at + kPlayerRecordSize <= data.size() && names.size() < kMaxRosterNames;
       at += kPlayerRecordSize) {
    const std::string_view record = data.substr(at, kPlayerRecordSize);
    const std::string handle = render::StripColourCodes(FieldAt(record, kHandleOffset, kHandleMax));
    if (handle == "X") continue;
    // For handles this view points into the local string, so the name must be copied into the list
    // before the pass ends.
    const std::string_view name =
        byHandle ? std::string_view(handle) : FieldAt(record, kRealNameOffset, kPlayerRecordSize);
    names.emplace_back(name.substr(0, kRosterNameMax));
  }
  return names;
}

std::optional<std::vector<std::string>> LoadRoster(const config::Session& session, bool byHandle) {
  const std::optional<std::string> data =
      host::TryReadWholeFile(config::GameFile(session, "PLAYER.DAT"));
  if (!data) return std::nullopt;
  return ParseRoster(*data, byHandle);
}

ui::ListAction RosterKeyHook(Key& key, int /*current*/) {
  return IsKey(key, keys::kF3) ? ui::ListAction::kStop : ui::ListAction::kGoOn;
}

void BrowseMailByPlayer(ui::Kit& kit, const config::Session& session, bool byHandle,
                        viewer::ViewerMemory& memory) {
  std::optional<std::vector<std::string>> roster;
  try {
    roster = LoadRoster(session, byHandle);
  } catch (const host::IoError& error) {
    ui::TellIoError(kit, config::GameFile(session, "PLAYER.DAT"), error.code);
    return;
  }
  // With nobody listed the bar would stand on nobody and lead to MAIL0.DAT.
  if (!roster || roster->empty()) return;
  const std::vector<std::string>& names = *roster;
  // The list grows with the window: as many more names as the window has rows past 25, the
  // note below it moving down with it. At 24 rows only the background's last row is not seen.
  ui::ScreenScope whole(kit, kit.WindowSize());
  const auto paint = [&kit, &whole](ui::ListOptions& list) {
    whole.Fit(kit.WindowSize());
    const int grown = std::max(0, kit.screen.Rows() - kScreenRows);
    kit.console.ClearWindow();
    ui::PaintBackground(kit);
    list.rows = kRosterRows + grown;
    kit.WriteCentred(kRosterNoteRow + grown, ui::Fg(ui::Role::kNote), ui::Bg(ui::Role::kNote),
                     "Press F3 to exit!");
  };
  ui::ListOptions options;
  options.topRow = 2;
  options.leftMark = 26;
  options.rightMark = ' ';
  options.keyHook = RosterKeyHook;
  options.resized = paint;
  // Each browse starts on the first name; the list comes back where it stood after a viewing.
  ui::ListPlace place;
  for (;;) {
    paint(options);
    const ui::ListPick pick =
        ui::PickFromList(kit, options, names, static_cast<int>(kRosterNameMax),
                         static_cast<int>(names.size()), place);
    place = pick.place;

    // The mail number is the place in the list, not the record number.
    const int mail = place.current - 1;
    const std::string file = config::GameFile(session, "MAIL" + std::to_string(mail) + ".DAT");
    if (pick.end == ui::ListEnd::kStopped) return;
    if (host::KindOf(file) == host::FileKind::kRegular && host::FileSize(file) != 0) {
      viewer::ViewTextFile(kit, file, config::EditorSetting(session.config), memory);
    } else {
      kit.MessageBox(22, 10, ui::Fg(ui::Role::kMessage), ui::Bg(ui::Role::kMessage), 2,
                     " Player has no mail, press a key! ");
    }
  }
}

}  // namespace inkpeek::game
