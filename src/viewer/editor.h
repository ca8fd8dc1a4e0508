#pragma once
// Running the sysop's external editor on the file being viewed.
#include <string>
#include <string_view>

#include "screen/terminal.h"

namespace inkpeek::viewer {

// The editor setting Edit runs: the configured path, else $VISUAL, else $EDITOR (`visual` and
// `editor`, null when unset), else the host's own editor (`hostDefault`). A setting of blanks
// alone counts as none.
std::string ChooseEditor(std::string_view configured, const char* visual, const char* editor,
                         std::string_view hostDefault);

// Runs the editor chosen for `programPath` (see ChooseEditor; the environment is read here) in
// the foreground on `terminal` and waits for it: its program, the arguments the setting holds,
// then the host path of `commandLine` (a DOS-style file name). Returns the start's error code
// (2 when the program is not found, also when there is no editor at all) or the editor's status:
// exit code in the low byte, how it ended in the high byte. Nothing is shown on failure; with
// `problem`, an editor that could not be started or did not end cleanly is put there in one
// line for the sysop (left empty otherwise).
int RunEditor(Terminal& terminal, std::string_view programPath, std::string_view commandLine,
              std::string* problem = nullptr);

}  // namespace inkpeek::viewer
