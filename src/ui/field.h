#pragma once
// The kit's one-line input field.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/colours.h"
#include "ui/kit.h"

namespace inkpeek::ui {

// How a field looks: the character shown in its empty part, and the prompt's and the frame's
// colours.
struct FieldLook {
  std::uint8_t fill = 250;
  int promptFg = Fg(Role::kPrompt);
  int promptBg = Bg(Role::kPrompt);
};

// The fields of the program's screens: a dark shade for the empty part, the prompt on the
// windows' ground.
inline constexpr FieldLook kScreenFieldLook{178, Fg(Role::kPrompt), Bg(Role::kWindow)};

// A prompt and an editable field of `width` characters at column x, row y. Box style 0: the
// prompt at (x, y) with the field right behind it; any other style: a frame of that style
// around prompt and field over rows y-1 to y+1 (y 1 is moved to 2), the prompt from x+1.
// The field shows the text and the look's fill up to `width`, black on light grey; prompt and
// frame are in the look's colours. Field and frame stay on the screen. Text pasted is typed in
// up to the width and never ends the field. Gives the text (at most width) on Enter, nothing on
// Esc.
std::optional<std::string> ReadField(Kit& kit, int x, int y, int width, std::string_view prompt,
                                     int boxStyle, std::string_view value,
                                     const FieldLook& look = {});

}  // namespace inkpeek::ui
