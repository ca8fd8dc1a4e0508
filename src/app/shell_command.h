#pragma once
// The program as the shell starts it: the command line read, then --help, --version, show and
// post run here, before any terminal is taken over. Only the full-screen program is left to
// main, with the game it starts on.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkpeek {

// Standard output and standard error, and what is known of the output's terminal.
struct ShellIo {
  // Writes bytes to standard output; false when the write failed.
  std::function<bool(std::string_view)> out;
  // Writes one message line (without its line end) to standard error.
  std::function<void(std::string_view)> err;
  // Reads standard input to its end, but no more than `most` bytes; nothing on a read error.
  std::function<std::optional<std::string>(std::size_t most)> in;
  // Told, when set, that what `out` gets from now on is code page 437 bytes rather than UTF-8
  // (show --cp437), for an output that shows text by its glyphs.
  std::function<void()> outIsCp437;
  bool outIsTerminal = false;
  // NO_COLOR and TERM as the environment has them (null when unset).
  const char* noColour = nullptr;
  const char* term = nullptr;
};

struct ShellOutcome {
  bool runScreen = false;  // run the full-screen program on game `startGame`
  int startGame = 1;
  int exitCode = 0;  // when not
};

// `args` are the arguments after the program's name. A bad command line gives exit code 2, a
// failure 1; every message is one line on standard error beginning "inkpeek: ".
ShellOutcome RunShellCommand(const std::vector<std::string>& args, const ShellIo& io);

// Whether `show` writes colours to a terminal when --color is auto: standard output is a
// terminal, NO_COLOR is unset or empty, and TERM is not "dumb".
bool AutoColour(bool outIsTerminal, const char* noColour, const char* term);

}  // namespace inkpeek
