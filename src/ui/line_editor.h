#pragma once
// The one line editor behind every typed line (the kit's field, the file list's typed name):
// a text of at most `width` characters, a cursor in it and the keys that edit it, from a table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/terminal.h"
#include "ui/key_table.h"

namespace inkpeek::ui {

class LineEditor {
 public:
  enum class Mode { kOvertype, kInsert };
  enum class Command {
    kEnter,
    kEsc,
    kBackspace,
    kDelete,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kInsertMode,
    kClear
  };
  // What a key did: the line goes on being edited, or Enter or Esc ended it.
  enum class Step { kEditing, kEnter, kEsc };

  struct Rules {
    int width = 0;
    Mode mode = Mode::kOvertype;  // at the start
    KeyTable<Command> keys;
    bool typesDel = false;  // character 127 is typed as its glyph
  };

  // The field's: overtype, Ins for insert, Alt-D empties, every character from 32 typed.
  static Rules FieldRules(int width);
  // A typed name's: always insert, no Ins and no Alt-D, 127 not typed.
  static Rules NameRules(int width);

  // `text` cut to the width, the cursor at `cursor` (at most the text's end).
  LineEditor(Rules rules, std::string_view text, std::size_t cursor = 0);

  Step Press(Key key);
  // Pasted text (as PastedText makes it) typed in at the cursor, as far as the width goes: it
  // never ends the line, whatever it holds.
  void Paste(std::string_view text);
  // A key or a paste, as read.
  Step Take(const KeyOrPaste& input);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  Mode mode() const { return mode_; }
  // The column of the cursor from 0: a full line keeps it on its last cell.
  int CursorColumn() const;

 private:
  void Type(char c);
  bool Typed(std::uint8_t c) const { return c >= ' ' && (c != 127 || rules_.typesDel); }

  Rules rules_;
  std::size_t limit_;
  std::string text_;
  std::size_t cursor_;
  Mode mode_;
};

}  // namespace inkpeek::ui
