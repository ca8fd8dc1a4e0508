#pragma once
// The program's last line of defence: whatever ends it, the terminal is given back before a
// word is printed, and the sysop gets one line on standard error and a non-zero exit code.
#include <cstdio>
#include <functional>

#include "screen/terminal.h"

namespace inkpeek {

// Runs `body` and returns its exit code. What it throws is caught here: IoError gives
// "Runtime error N" and N, the end of input its own code and no message, running out of memory
// and every other exception one line on `err` and 1. The terminal is restored before `err` is
// written to.
int GuardedRun(Terminal& terminal, std::FILE* err, const std::function<int()>& body);

}  // namespace inkpeek
