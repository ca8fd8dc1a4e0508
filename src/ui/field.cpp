#include "ui/field.h"

#include "screen/keys.h"
#include "ui/colours.h"

#include <algorithm>

namespace inkpeek::ui {
namespace {

constexpr int kCursorUnderline = 0;
constexpr int kCursorBlock = 1;

// Styles 5-9 are the frames 0-4 with a shadow to the left and below, as for windows.
void DrawBox(Kit& kit, int x1, int y1, int x2, int y2, int style) {
  const FieldSettings& look = kit.field;
  const bool shadowed = style >= 5 && style <= 9;
  kit.DrawFrame(x1, y1, x2, y2, look.promptFg, look.promptBg, shadowed ? style - 5 : style);
  if (shadowed && x1 > 1) {
    kit.FillArea(x1 - 1, y1 + 1, x1 - 1, y2 + 1, kit.shadowColour, Bg(Role::kShadow), 219);
    kit.FillArea(x1, y2 + 1, x2 - 2, y2 + 1, kit.shadowColour, Bg(Role::kShadow), 219);
  }
}

void DrawField(Kit& kit, int x, int y, int width, const std::string& text) {
  std::string shown = text;
  shown.resize(static_cast<std::size_t>(width), static_cast<char>(kit.field.fill));
  kit.WriteAt(x, y, Fg(Role::kField), Bg(Role::kField), shown);
}

}  // namespace

bool ReadField(Kit& kit, int x, int y, int width, std::string_view prompt, int boxStyle,
               std::string& value) {
  width = std::max(width, 0);
  const int promptLen = static_cast<int>(prompt.size());
  int fieldX = x + promptLen;
  if (boxStyle != 0) {
    // The box needs a row above the field.
    if (y == 1) y = 2;
    DrawBox(kit, x, y - 1, x + promptLen + width + 1, y + 1, boxStyle);
    ++fieldX;
    kit.WriteAt(x + 1, y, kit.field.promptFg, kit.field.promptBg, prompt);
  } else {
    kit.WriteAt(x, y, kit.field.promptFg, kit.field.promptBg, prompt);
  }

  Screen& screen = kit.screen;
  const int savedX = screen.cursorX;
  const int savedY = screen.cursorY;
  const bool savedVisible = screen.cursorVisible;
  const int savedShape = screen.cursorShape;

  std::string text = value.substr(0, static_cast<std::size_t>(width));
  std::size_t pos = 0;
  bool insert = false;
  const auto limit = static_cast<std::size_t>(width);
  bool accepted = false;
  for (;;) {
    DrawField(kit, fieldX, y, width, text);
    // A full field keeps the cursor on its last cell rather than on the frame.
    const int column = width > 0 ? std::min<int>(static_cast<int>(pos), width - 1) : 0;
    screen.cursorX = fieldX + column;
    screen.cursorY = y;
    screen.cursorVisible = true;
    screen.cursorShape = insert ? kCursorBlock : kCursorUnderline;

    const Key key = kit.ReadKey();
    if (key.ch == 13) {
      value = text;
      accepted = true;
      break;
    }
    if (key.ch == 27) break;
    if (key.ch == 8) {
      if (pos > 0) text.erase(--pos, 1);
    } else if (key.ch >= 32) {
      if (insert) {
        if (text.size() < limit) text.insert(pos++, 1, static_cast<char>(key.ch));
      } else if (pos < text.size()) {
        text[pos++] = static_cast<char>(key.ch);
      } else if (pos < limit) {
        text.push_back(static_cast<char>(key.ch));
        ++pos;
      }
    } else if (key.ch == 0) {
      switch (key.scan) {
        case Scan::kHome:
          pos = 0;
          break;
        case Scan::kEnd:
          pos = text.size();
          break;
        case Scan::kLeft:
          if (pos > 0) --pos;
          break;
        case Scan::kRight:
          if (pos < text.size()) ++pos;
          break;
        case Scan::kDel:
          if (pos < text.size()) text.erase(pos, 1);
          break;
        case Scan::kIns:
          insert = !insert;
          break;
        case Scan::kAltD:
          text.clear();
          pos = 0;
          break;
        default:
          break;
      }
    }
  }

  // The field as it was left stays on the screen; after Esc it shows what was typed.
  screen.cursorX = savedX;
  screen.cursorY = savedY;
  screen.cursorVisible = savedVisible;
  screen.cursorShape = savedShape;
  return accepted;
}

}  // namespace inkpeek::ui
