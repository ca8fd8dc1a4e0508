#pragma once
// Posting to the game's message boards (DARKBAR.TXT, BAR.TXT, GARDEN.TXT) in the name of one
// of the game's characters or of a name typed in.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "render/render_state.h"
#include "screen/short_string.h"
#include "ui/kit.h"

namespace inkpeek::game {

inline constexpr std::size_t kBoardLineMax = 110;

// One post as it is put together: the sender as written to the board (colour codes
// included), the message typed, and whether the sysop gave up.
struct BoardPost {
  ShortString<110> Sender;
  ShortString<110> Message;
  bool aborted = false;
};

// The new bytes of a board whose lines (as read) are `lines`: the tavern format drops the
// first two lines and adds the sender and the message as two lines; the garden format drops
// the first line and adds one line with the sender padded to 20 visible columns. Empty lines
// are not written back; every line ends with CR LF.
std::string BuildBoard(const std::vector<std::string>& lines, bool garden, std::string_view sender,
                       std::string_view message);

// Reads the board `file` afresh and replaces it with the post added, safely: when the file
// changes between that read and the rename, it is read and built again, so a post the game
// wrote meanwhile is kept. A missing file gets the post alone. Read and write errors throw
// host::IoError.
void RewriteBoard(std::string_view file, bool garden, std::string_view sender,
                  std::string_view message);

// The sender menu (and the made-up name), then EnterMessage; sets post.Sender or post.aborted.
void ChooseSender(ui::Kit& kit, render::DirectColours& colours, bool garden, BoardPost& post);

// The message screen; sets post.Message, or post.aborted when nothing was typed.
void EnterMessage(ui::Kit& kit, render::DirectColours& colours, bool garden, BoardPost& post);

// The viewer's Add action on the board `file`, in the garden format when `garden`. The board is
// rewritten only when a sender and a message were given.
void PostToBoard(ui::Kit& kit, render::DirectColours& colours, std::string_view file, bool garden);

}  // namespace inkpeek::game
