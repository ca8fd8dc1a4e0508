#pragma once
// The two file choosers of the main menu (the game's mail files and any file of the game
// directory) and the size guard in front of the viewer.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_types.h"
#include "ui/kit.h"
#include "viewer/text_viewer.h"

namespace inkpeek::viewer {

// The largest file, in bytes, that the viewer is handed.
inline constexpr std::int16_t kMaxViewSize = 15000;

// The handles of the game's players, player n's (whose mail is MAIL<n>.DAT) at n; read for
// each listing.
using MailOwners = std::function<std::vector<std::string>()>;

// Lists `mask` ("MAIL*.DAT") in the current game's directory and shows the chosen file, pass
// after pass, until the list is left with Esc or F3 or no mail file is left. The files are in
// the order of their numbers, each with its player's handle beside it where the view has room.
void ChooseMailFile(ui::Kit& kit, const config::Session& session, std::string_view mask,
                    ViewerMemory& memory, const MailOwners& owners = {});

// Lists `mask` ("*.*") with directories and typed names, pass after pass, until the list is
// left with Esc or F3.
void ChooseAnyFile(ui::Kit& kit, const config::Session& session, std::string_view mask,
                   ViewerMemory& memory);

// True when `file` may be shown: at most kMaxViewSize bytes, or missing. Shows the refusal
// itself.
bool FileSizeOk(ui::Kit& kit, std::string_view file);

}  // namespace inkpeek::viewer
