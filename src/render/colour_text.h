#pragma once
// Game text with backtick colour codes: a backtick and the character after it select the
// foreground of the text that follows. Texts are taken as at most 255 characters, like every
// string of the program; a longer text is cut to its first 255.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "render/render_state.h"
#include "ui/kit.h"

namespace inkpeek::render {

inline constexpr std::size_t kColourTextMax = 255;

// The colour 0-15 a code character selects, or -1 when it is no code. The caret (black) is a
// code only for the direct writer.
int CodeColour(char code, bool caretIsBlack);

// The split every writer of game text shares: the whole text in the pieces between its codes,
// each handed to `writePiece`, and each code's colour to `setColour`. A backtick eats the
// character after it whatever that is; a backtick at the very end is dropped. The viewer's lines
// are split whole; every other game text through SplitAtCodes.
template <typename WritePiece, typename SetColour>
void SplitWholeAtCodes(std::string_view text, bool caretIsBlack, WritePiece writePiece,
                       SetColour setColour) {
  std::string_view rest = text;
  for (auto tick = rest.find('`'); tick != std::string_view::npos; tick = rest.find('`')) {
    writePiece(rest.substr(0, tick));
    if (tick + 1 < rest.size()) {
      const int colour = CodeColour(rest[tick + 1], caretIsBlack);
      if (colour >= 0) setColour(colour);
      rest.remove_prefix(tick + 2);
    } else {
      rest.remove_prefix(tick + 1);
    }
  }
  writePiece(rest);
}

// As SplitWholeAtCodes on the text cut to its first 255 characters.
template <typename WritePiece, typename SetColour>
void SplitAtCodes(std::string_view text, bool caretIsBlack, WritePiece writePiece,
                  SetColour setColour) {
  SplitWholeAtCodes(text.substr(0, kColourTextMax), caretIsBlack, writePiece, setColour);
}

// Through the console text stream at the cursor (wrapping and scrolling in the console window);
// a code sets the console's foreground, keeps its background and switches blinking off.
void WriteColoured(ui::Kit& kit, std::string_view text);

// A run of shown characters, counted in the text without its codes: [begin, end).
struct ShownRange {
  std::size_t begin;
  std::size_t end;
};

// Straight into the screen at the cursor in `colours`, which the codes change; each piece is cut to
// 80 characters and the cursor moves behind it unless that lies past column 80. Here the caret code
// is black.
void WriteColouredDirect(ui::Kit& kit, DirectColours& colours, std::string_view text);

// The text without its codes: every backtick goes together with the character after it.
std::string StripColourCodes(std::string_view text);

// How many codes StripColourCodes removes; a backtick at the very end counts as one.
int CountColourCodes(std::string_view text);

}  // namespace inkpeek::render
