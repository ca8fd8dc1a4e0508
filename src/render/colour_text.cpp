/*
 * Writes game text to the console or straight to the screen, or strips its codes, by handing the
 * shared splitter different callbacks. Counting scans for itself, because the splitter reports
 * neither unknown codes nor a final backtick.
 */
#include "render/colour_text.h"

#include <algorithm>

namespace inkpeek::render {
namespace {

constexpr char kBacktick = '`';

std::string_view Cut(std::string_view text) {
  return text.substr(0, kColourTextMax);
}

}  // namespace

void WriteColoured(ui::Kit& kit, std::string_view text) {
  ui::Console& console = kit.console;
  SplitAtCodes(
      text, false, [&](std::string_view piece) { console.WriteText(piece); },
      [&](int colour) { console.SetTextColour(colour); });
}

void WriteColouredDirect(ui::Kit& kit, DirectColours& colours, std::string_view text) {
  SplitAtCodes(
      text, true,
      [&](std::string_view piece) { kit.WriteAtCursor(piece, Attr(colours.fg, colours.bg)); },
      [&](int colour) { colours.fg = colour; });
}

std::string StripColourCodes(std::string_view text) {
  std::string out;
  SplitAtCodes(
      text, true, [&](std::string_view piece) { out.append(piece); }, [](int) {});
  return out;
}

int CountColourCodes(std::string_view text) {
  int count = 0;
  std::string_view rest = Cut(text);
  for (auto tick = rest.find(kBacktick); tick != std::string_view::npos;
       tick = rest.find(kBacktick)) {
    ++count;
    // Skips the eaten character too, so two backticks in a row count as one code. The limit covers
    // a backtick at the very end.
    rest.remove_prefix(std::min(tick + 2, rest.size()));
  }
  return count;
}

int CodeColour(char code, bool caretIsBlack) {
  if (code >= '1' && code <= '9') return code - '0';
  switch (code) {
    case '0':
      return 10;
    case '!':
      return 11;
    case '@':
      return 12;
    case '#':
      return 13;
    case '$':
      return 14;
    case '%':
      return 15;
    case '^':
      // With -1 the splitter still drops both characters, but the colour stays as it was.
      return caretIsBlack ? 0 : -1;
    default:
      return -1;
  }
}

}  // namespace inkpeek::render
