#pragma once
// The Windows console: presents the 80 x 25 cell screen in a console screen buffer of our own
// and reads the keyboard as DOS key pairs, under the terminal policy of term/. The sysop's own
// buffer comes back at the end, while a child program runs and on every way out.
#include <memory>
#include <string>

#include "screen/terminal.h"

namespace inkpeek::wincon {

// Takes over the console of standard input and output. Returns null and a one-line reason in
// `error` when there is none (output redirected to a file, no console); the console is then
// left untouched. ReadKey throws InputEnded{128 + 15} after the console window is closed, the
// sysop logs off or the system shuts down, and InputEnded{128 + 2} after Ctrl-Break.
std::unique_ptr<Terminal> OpenConsoleTerminal(std::string& error);

}  // namespace inkpeek::wincon
