#pragma once
// The program's command line: options in the usual short and long forms, and the two commands
// a sysop runs from the shell or a scheduled job (show, post). Pure: nothing is read or
// checked on the host here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/boards.h"

namespace inkpeek {

enum class Command {
  kScreen,   // no command: the full-screen program
  kHelp,     // --help
  kVersion,  // --version
  kShow,
  kPost,
};

enum class ColourWhen { kAuto, kAlways, kNever };

using game::Board;

struct CommandLine {
  Command command = Command::kScreen;
  std::optional<std::string> directory;  // -C DIR
  int game = 0;                          // -g N: 1-3; 0 when not given (game 1)

  // show
  bool html = false;
  ColourWhen colour = ColourWhen::kAuto;
  std::vector<std::string> files;

  // post
  Board board = Board::kTavern;
  std::optional<std::string> sender;  // --as NAME
  bool garden = false;                // --garden
  std::string message;

  // show: code page 437 output; post: NAME and MESSAGE are code page 437 bytes.
  bool cp437 = false;

  bool operator==(const CommandLine&) const = default;
};

struct ParsedCommandLine {
  CommandLine line;
  // Empty when the command line is good; else one line saying what is wrong with it.
  std::string error;
};

// The arguments after the program's name. Options may stand before or after the command and
// its operands; "--" ends them. --help and --version take effect where they stand.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The file in the game directory of one of the game's texts as `show` takes it: a board's word
// or file name, "lognow" or "dirt", or their file names (ASCII case ignored). Empty for any
// other name.
std::string_view GameTextFileName(std::string_view name);

// What --help prints: every option and command.
std::string HelpText();
// The short usage line under an error on standard error.
std::string UsageLine();
// What --version prints.
std::string VersionText();

// `text` fit for a one-line message on a terminal: UTF-8 characters other than controls as they
// are, every other byte as \xNN, backslashes doubled (on Windows, where they separate a path's
// parts, kept as typed).
std::string Printable(std::string_view text);

}  // namespace inkpeek
