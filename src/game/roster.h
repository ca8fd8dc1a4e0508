#pragma once
// The game's players from PLAYER.DAT, and the sysop's way to their mail by name.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_types.h"
#include "ui/kit.h"
#include "ui/list_picker.h"
#include "viewer/text_viewer.h"

namespace inkpeek::game {

inline constexpr std::size_t kPlayerRecordSize = 236;
// The pick list counts its items in 8 bits.
inline constexpr std::size_t kMaxRosterNames = 255;
inline constexpr std::size_t kRosterNameMax = 60;

// The names listed from the bytes of a PLAYER.DAT, in file order: each whole record whose handle
// without colour codes is not "X" gives its handle without colour codes (byHandle) or its real
// name as stored, cut to 60. At most 255 names; a partial record at the end is not listed.
std::vector<std::string> ParseRoster(std::string_view data, bool byHandle);

// The roster of the current game, by handle or by real name; nothing when PLAYER.DAT is no
// file (missing, or a directory, a pipe or a device). A read error of the file ends the
// program.
std::optional<std::vector<std::string>> LoadRoster(const config::Session& session, bool byHandle);

// The list's hook: F3 stops the list.
ui::ListAction RosterKeyHook(Key& key, int current);

// Lists the players and shows the mail of the one chosen, again and again until F3. Returns at
// once when PLAYER.DAT is no file or lists nobody. A mail file that is no file is no mail.
void BrowseMailByPlayer(ui::Kit& kit, const config::Session& session, bool byHandle,
                        viewer::ViewerMemory& memory);

}  // namespace inkpeek::game
