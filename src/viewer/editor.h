#pragma once
// Running the sysop's external editor on the file being viewed.
#include <string_view>

#include "screen/terminal.h"

namespace inkpeek::viewer {

// Runs `programPath` in the foreground on `terminal` with the host path of `commandLine`
// (a DOS-style file name) as its one argument and waits for it. Returns the start's error code
// (2 when the program is not found, also for an empty path) or the editor's status: exit code
// in the low byte, how it ended in the high byte. Nothing is shown on failure.
int RunEditor(Terminal& terminal, std::string_view programPath, std::string_view commandLine);

}  // namespace inkpeek::viewer
