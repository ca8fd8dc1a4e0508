#pragma once
// The title screen's ANSI art: eight strings of at most 255 characters (code page 437), drawn
// one after another; each ends by saving the cursor and the next begins by restoring it.
#include <array>
#include <string_view>

namespace inkpeek::render {

extern const std::array<std::string_view, 8> TitleText;

}  // namespace inkpeek::render
