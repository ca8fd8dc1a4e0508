#pragma once
// A renderer for the ANSI escape sequences of BBS screens (ESC "[" parameters final-letter),
// writing through the kit's console at the cursor. Its state is the caller's, kept for the whole
// run, so a sequence may begin in one text and end in the next. A text is taken as at most 255
// characters.
#include <string_view>

#include "render/render_state.h"
#include "ui/kit.h"

namespace inkpeek::render {

void WriteAnsi(ui::Kit& kit, AnsiState& state, std::string_view text);

}  // namespace inkpeek::render
