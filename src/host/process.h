#pragma once
// Starting a child program on the same terminal.
#include <string>
#include <string_view>
#include <vector>

namespace inkpeek::host {

// Runs `command[0]` directly (no shell) with the rest of `command` as its arguments and waits
// for it. A bare name is looked up on PATH. While the child runs SIGINT and SIGQUIT are ignored
// here and SIGTSTP is at its default; the child starts with default signals; the earlier
// dispositions come back afterwards. Returns the DOS-style code when the start fails (2 not
// found, also for an empty command, 5 access denied, 8 not enough memory), else the child's
// status the DOS way: exit code in the low byte, how it ended in the high byte (0 normal, 1
// killed by a signal).
int RunCommand(const std::vector<std::string>& command);

// RunCommand with `argument` as the one argument; an empty one gives the program none.
int RunProgram(const std::string& program, const std::string& argument);

// `name` is a program that can be started as it is: a path (with a separator) to an executable
// file, or a bare name found so on PATH.
bool ProgramExists(std::string_view name);

// An editor setting as the words of a command: a program and its arguments, split on blanks
// (spaces and tabs) the way $EDITOR is conventionally split, with no quoting and no shell; but
// a setting with blanks that names an existing program as a whole is that program alone. Only
// blanks: no words.
std::vector<std::string> EditorCommandWords(std::string_view setting);

// The editor of the host for a sysop who has named none: on POSIX the first of sensible-editor,
// editor and vi on PATH (none when none is there), on Windows Notepad.
std::string_view HostDefaultEditor();

}  // namespace inkpeek::host
