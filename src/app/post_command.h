#pragma once
// inkpeek post: a post to the tavern, inn or garden from a script or a scheduled job, laid out,
// checked and written by the same code as a post made on the screen.
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "config/config_types.h"

namespace inkpeek {

struct PostRequest {
  Board board = Board::kTavern;
  int game = 1;                       // 1-3
  std::optional<std::string> sender;  // --as NAME; none: the sysop's name
  std::string message;
  bool cp437 = false;  // NAME and MESSAGE are code page 437 bytes, not UTF-8
};

// `text` from the command line as code page 437 bytes: UTF-8 mapped to the code page's glyphs,
// or taken as it is when `cp437`. Nothing, with the reason in `problem`, for bytes that are no
// UTF-8, a character the code page lacks, or one that would be a control character in a board.
std::optional<std::string> BoardText(std::string_view text, bool cp437, std::string& problem);

// Posts to the board of game `request.game` of `config` (`configPresent`: INKPEEK.CFG exists).
// The sender is the character named by --as, else a made-up name of up to 30 characters: the
// one given, else the sysop's first and last name. Returns an empty string when the board, read
// back after the rewrite, holds the post; otherwise one line saying why not, which names the
// board (or INKPEEK.CFG, or the game's directory). Every check comes before the rewrite, and a
// rewrite that fails leaves the old board whole.
std::string PostFromShell(const PostRequest& request, const config::ProgramConfig& config,
                          bool configPresent);

}  // namespace inkpeek
