#pragma once
// State of the text renderers that lives for the whole run.
#include <cstdint>

#include "screen/short_string.h"

namespace inkpeek::render {

// The colour pair of WriteColouredDirect; colour codes change only the foreground.
struct DirectColours {
  int fg = 15;
  int bg = 0;
};

// The ANSI renderer's state, kept between calls: a sequence may begin in one text and end in
// the next.
struct AnsiState {
  bool collecting = false;
  bool awaitingBracket = false;
  ShortString<255> sequence;
  bool bold = false;
  bool blink = false;
  int foreground = 0;  // ANSI index 0-7
  int savedColumn = 0;
  int savedRow = 0;
};

}  // namespace inkpeek::render
