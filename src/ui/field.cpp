/*
 * Draws a prompt with an optional frame and runs a one-line input until it ends. ReadField works
 * out the columns, then loops: it draws the editor's text, places the cursor and hands the next
 * key or paste to the LineEditor, whose returned step decides whether to go on. The screen's
 * cursor state is borrowed for the loop and put back afterwards.
 */
#include "ui/field.h"

#include "ui/colours.h"
#include "ui/line_editor.h"

#include <algorithm>

namespace inkpeek::ui {
namespace {

constexpr int kCursorUnderline = 0;
constexpr int kCursorBlock = 1;

// Styles 5-9 are the frames 0-4 with a shadow to the left and below, as for windows.
void DrawBox(Kit& kit, const FieldLook& look, int x1, int y1, int x2, int y2, int style) {
  // Style 7, for example, draws frame 2 and adds the shadow.
  const bool shadowed = style >= 5 && style <= 9;
  kit.DrawFrame(x1, y1, x2, y2, look.promptFg, look.promptBg, shadowed ? style - 5 : style);
  // With the frame at column 1 there is no column for the left shadow, and the one below is
  // dropped with it.
  if (shadowed && x1 > 1) {
    kit.FillArea(x1 - 1, y1 + 1, x1 - 1, y2 + 1, kit.shadowColour, Bg(Role::kShadow), 219);
    kit.FillArea(x1, y2 + 1, x2 - 2, y2 + 1, kit.shadowColour, Bg(Role::kShadow), 219);
  }
}

void DrawField(Kit& kit, std::uint8_t fill, int x, int y, int width, const std::string& text) {
  std::string shown = text;
  // Pads and cuts alike, so exactly `width` cells are written and leftovers of a longer text are
  // covered.
  shown.resize(static_cast<std::size_t>(width), static_cast<char>(fill));
  kit.WriteAt(x, y, Fg(Role::kField), Bg(Role::kField), shown);
}

}  // namespace

std::optional<std::string> ReadField(Kit& kit, int x, int y, int width, std::string_view prompt,
                                     int boxStyle, std::string_view value, const FieldLook& look) {
  // A negative width would turn into a huge size in DrawField's cast.
  width = std::max(width, 0);
  const int promptLen = static_cast<int>(prompt.size());
  int fieldX = x + promptLen;
  if (boxStyle != 0) {
    // The box needs a row above the field.
    if (y == 1) y = 2;
    // With x 10, a prompt of 6 and width 8, the frame spans columns 10 to 25, the prompt 11 to 16
    // and the field 17 to 24.
    DrawBox(kit, look, x, y - 1, x + promptLen + width + 1, y + 1, boxStyle);
    ++fieldX;
    kit.WriteAt(x + 1, y, look.promptFg, look.promptBg, prompt);
  } else {
    kit.WriteAt(x, y, look.promptFg, look.promptBg, prompt);
  }

  Screen& screen = kit.screen;
  // Saved before the loop, as each pass overwrites all four values.
  const int savedX = screen.cursorX;
  const int savedY = screen.cursorY;
  const bool savedVisible = screen.cursorVisible;
  const int savedShape = screen.cursorShape;

  LineEditor editor(LineEditor::FieldRules(width), value);
  LineEditor::Step step = LineEditor::Step::kEditing;
  while (step == LineEditor::Step::kEditing) {
    DrawField(kit, look.fill, fieldX, y, width, editor.text());
    screen.cursorX = fieldX + editor.CursorColumn();
    screen.cursorY = y;
    screen.cursorVisible = true;
    screen.cursorShape =
        editor.mode() == LineEditor::Mode::kInsert ? kCursorBlock : kCursorUnderline;
    step = editor.Take(kit.ReadKeyOrPaste());
  }

  // The field as it was left stays on the screen; after Esc it shows what was typed.
  screen.cursorX = savedX;
  screen.cursorY = savedY;
  screen.cursorVisible = savedVisible;
  screen.cursorShape = savedShape;
  if (step == LineEditor::Step::kEsc) return std::nullopt;
  // An empty text is still a result here, distinct from the nullopt of Esc.
  return editor.text();
}

}  // namespace inkpeek::ui
