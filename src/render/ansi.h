#pragma once
// A renderer for the ANSI escape sequences of BBS screens (ESC "[" parameters final-letter),
// writing through the console at the cursor. Its state lives in app.ansi, so a sequence may
// begin in one text and end in the next. A text is taken as at most 255 characters.
#include <string_view>

namespace inkpeek {
struct App;
}

namespace inkpeek::render {

void WriteAnsi(App& app, std::string_view text);

}  // namespace inkpeek::render
