#pragma once
// The real terminal: presents the 80 x 25 cell screen through the terminal's terminfo entry and
// reads the keyboard as DOS key pairs, under the terminal policy of term/. Its own side reads
// the window's size, the escape delay, resizes, stops, continues and terminating signals.
#include <memory>
#include <string>

#include "screen/terminal.h"

namespace inkpeek::tty {

// Takes over the terminal on standard input and output. Returns null and a one-line reason in
// `error` when there is no usable terminal (not a tty, TERM unset or unknown, or a type that
// cannot address the cursor); the terminal is then left untouched. ReadKey throws
// InputEnded{128 + signal} after SIGTERM, SIGHUP or SIGINT and InputEnded{1} when the
// terminal has gone away.
std::unique_ptr<Terminal> OpenTtyTerminal(std::string& error);

}  // namespace inkpeek::tty
