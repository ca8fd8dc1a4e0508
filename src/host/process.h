#pragma once
// Starting a child program on the same terminal.
#include <string>

namespace inkpeek::host {

// Runs `program` directly (no shell) with `argument` as its one argument and waits for it.
// A bare name is looked up on PATH. While the child runs SIGINT and SIGQUIT are ignored here and
// SIGTSTP is at its default; the child starts with default signals; the earlier dispositions
// come back afterwards. Returns the DOS-style code when the start fails (2 not found, 5 access
// denied, 8 not enough memory), else the child's status the DOS way: exit code in the low byte,
// how it ended in the high byte (0 normal, 1 killed by a signal).
int RunProgram(const std::string& program, const std::string& argument);

}  // namespace inkpeek::host
