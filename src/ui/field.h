#pragma once
// The kit's one-line input field.
#include <string>
#include <string_view>

#include "ui/kit.h"

namespace inkpeek::ui {

// A prompt and an editable field of `width` characters at column x, row y. Box style 0: the
// prompt at (x, y) with the field right behind it; any other style: a frame of that style
// around prompt and field over rows y-1 to y+1 (y 1 is moved to 2), the prompt from x+1.
// The field shows the text and kit.field.fill up to `width`, black on light grey; prompt and
// frame are in kit.field.promptFg on kit.field.promptBg. Field and frame stay on the screen.
// Returns true on Enter (value := text, at most width), false on Esc (value unchanged).
bool ReadField(Kit& kit, int x, int y, int width, std::string_view prompt, int boxStyle,
               std::string& value);

}  // namespace inkpeek::ui
