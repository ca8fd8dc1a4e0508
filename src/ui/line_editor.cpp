#include "ui/line_editor.h"

#include <algorithm>

namespace inkpeek::ui {
namespace {

using Command = LineEditor::Command;

KeyTable<Command> MovingKeys() {
  return {
      {{keys::kEnter}, Command::kEnter},         {{keys::kEsc}, Command::kEsc},
      {{keys::kBackspace}, Command::kBackspace}, {{keys::kDel}, Command::kDelete},
      {{keys::kLeft}, Command::kLeft},           {{keys::kRight}, Command::kRight},
      {{keys::kHome}, Command::kHome},           {{keys::kEnd}, Command::kEnd},
  };
}

}  // namespace

LineEditor::Rules LineEditor::FieldRules(int width) {
  Rules rules{width, Mode::kOvertype, MovingKeys(), true};
  rules.keys.push_back({{keys::kIns}, Command::kInsertMode});
  rules.keys.push_back({{keys::Alt('d')}, Command::kClear});
  return rules;
}

LineEditor::Rules LineEditor::NameRules(int width) {
  return Rules{width, Mode::kInsert, MovingKeys(), false};
}

LineEditor::LineEditor(Rules rules, std::string_view text, std::size_t cursor)
    : rules_(std::move(rules)),
      limit_(static_cast<std::size_t>(std::max(rules_.width, 0))),
      text_(text.substr(0, limit_)),
      cursor_(std::min(cursor, text_.size())),
      mode_(rules_.mode) {}

int LineEditor::CursorColumn() const {
  const int width = static_cast<int>(limit_);
  return width > 0 ? std::min(static_cast<int>(cursor_), width - 1) : 0;
}

void LineEditor::Type(char c) {
  if (mode_ == Mode::kInsert) {
    if (text_.size() < limit_) text_.insert(cursor_++, 1, c);
  } else if (cursor_ < text_.size()) {
    text_[cursor_++] = c;
  } else if (cursor_ < limit_) {
    text_.push_back(c);
    ++cursor_;
  }
}

LineEditor::Step LineEditor::Press(Key key) {
  if (const KeyRow<Command>* row = FindKey(rules_.keys, key)) {
    switch (row->command) {
      case Command::kEnter:
        return Step::kEnter;
      case Command::kEsc:
        return Step::kEsc;
      case Command::kBackspace:
        if (cursor_ > 0) text_.erase(--cursor_, 1);
        break;
      case Command::kDelete:
        if (cursor_ < text_.size()) text_.erase(cursor_, 1);
        break;
      case Command::kLeft:
        if (cursor_ > 0) --cursor_;
        break;
      case Command::kRight:
        if (cursor_ < text_.size()) ++cursor_;
        break;
      case Command::kHome:
        cursor_ = 0;
        break;
      case Command::kEnd:
        cursor_ = text_.size();
        break;
      case Command::kInsertMode:
        mode_ = mode_ == Mode::kInsert ? Mode::kOvertype : Mode::kInsert;
        break;
      case Command::kClear:
        text_.clear();
        cursor_ = 0;
        break;
    }
    return Step::kEditing;
  }
  if (Typed(key.ch)) Type(static_cast<char>(key.ch));
  return Step::kEditing;
}

void LineEditor::Paste(std::string_view text) {
  for (const char c : text) {
    if (Typed(static_cast<std::uint8_t>(c))) Type(c);
  }
}

LineEditor::Step LineEditor::Take(const KeyOrPaste& input) {
  if (!input.pasted) return Press(input.key);
  Paste(input.text);
  return Step::kEditing;
}

}  // namespace inkpeek::ui
