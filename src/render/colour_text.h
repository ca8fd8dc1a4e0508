#pragma once
// Game text with backtick colour codes: a backtick and the character after it select the
// foreground of the text that follows. Texts are taken as at most 255 characters, like every
// string of the program; a longer text is cut to its first 255.
#include <string>
#include <string_view>

#include "render/render_state.h"
#include "ui/kit.h"

namespace inkpeek::render {

// Through the console text stream at the cursor (wrapping and scrolling in the console window);
// a code sets the console's foreground, keeps its background and switches blinking off.
void WriteColoured(ui::Kit& kit, std::string_view text);

// Straight into the screen at the cursor in `colours`, which the codes change; each piece is cut to
// 80 characters and the cursor moves behind it unless that lies past column 80. Here the caret code
// is black.
void WriteColouredDirect(ui::Kit& kit, DirectColours& colours, std::string_view text);

// The text without its codes: every backtick goes together with the character after it.
std::string StripColourCodes(std::string_view text);

// The colour 0-15 a code character selects, or -1 when it is no code. The caret (black) is a
// code only for the direct writer.
int CodeColour(char code, bool caretIsBlack);

// How many codes StripColourCodes removes; a backtick at the very end counts as one.
int CountColourCodes(std::string_view text);

}  // namespace inkpeek::render
