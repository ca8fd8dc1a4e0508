#pragma once
// One line told to the sysop when something could not be done: a message box in the middle of
// the screen, closed by a key, after which the screen it came from goes on.
#include <string_view>

#include "ui/kit.h"

namespace inkpeek::ui {

// `text` (cut to fit) and "Press a key!" in a box centred on row 11; waits for a key.
void Tell(Kit& kit, std::string_view text);

// Tell with host::SayIoError's words for `file` and a full stop, then `after` (a sentence of
// what follows, without its full stop, or nothing). A long file name loses its start rather
// than the reason.
void TellIoError(Kit& kit, std::string_view file, int code, std::string_view after = {});

}  // namespace inkpeek::ui
