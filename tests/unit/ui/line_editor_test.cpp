#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_terminal.h"

namespace inkpeek::ui {
namespace {

using testing::Alt;
using testing::kEnter;
using testing::kEsc;
using testing::kIns;
using testing::kLeft;

// The field's and the typed name's editors differ only in their rules: the field overtypes
// and takes Ins, Alt-D and 127; the name always inserts and takes none of them.
TEST(LineEditorTest, TheFieldAndTheTypedNameDifferOnlyByTheirRules) {
  struct Case {
    const char* name;
    bool field;
    std::vector<Key> keys;
    std::string text;
  };
  const Case cases[] = {
      {"field overtypes", true, {kLeft, CharKey('X')}, "abX"},
      {"name inserts", false, {kLeft, CharKey('X')}, "abXc"},
      {"field's Ins inserts", true, {kLeft, kIns, CharKey('X')}, "abXc"},
      {"name has no Ins", false, {kLeft, kIns, CharKey('X')}, "abXc"},
      {"field's Alt-D empties", true, {Alt('d'), CharKey('z')}, "z"},
      {"name has no Alt-D", false, {Alt('d'), CharKey('z')}, "abcz"},
      {"field types 127", true, {Key{127, 0}}, "abc\x7f"},
      {"name does not", false, {Key{127, 0}}, "abc"},
      {"field stops at its width", true, {CharKey('d'), CharKey('e')}, "abcd"},
      {"name stops at its width", false, {CharKey('d'), CharKey('e')}, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineEditor::Rules rules = c.field ? LineEditor::FieldRules(4) : LineEditor::NameRules(4);
    LineEditor editor(rules, "abc", 3);
    for (const Key key : c.keys) EXPECT_EQ(editor.Press(key), LineEditor::Step::kEditing);
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.Press(kEnter), LineEditor::Step::kEnter);
    EXPECT_EQ(editor.Press(kEsc), LineEditor::Step::kEsc);
    EXPECT_EQ(editor.text(), c.text);
  }
}

// Pasted text is typed in at the cursor as the line's mode types, as far as the width goes, and
// never ends the line: not even a control byte handed over in it acts as a key.
TEST(LineEditorTest, APasteIsTypedInUpToTheWidthAndNeverEndsTheLine) {
  struct Case {
    const char* name;
    bool field;
    bool insert;  // the field's Ins pressed first
    std::string pasted;
    std::string text;
    std::size_t cursor;
  };
  const Case cases[] = {
      {"field overtypes", true, false, "XY", "aXYd", 3},
      {"field in insert mode inserts up to the width", true, true, "XYZW", "aXYbcd", 3},
      {"name inserts up to the width", false, false, "XYZW", "aXYbcd", 3},
      {"field overtypes past the end up to the width", true, false, "123456789", "a12345", 6},
      {"a control byte is skipped, Enter and Esc among them", true, false, "\r\x1b\x08x", "axcd",
       2},
      {"127 only where typed too", false, false, "\x7fx", "axbcd", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineEditor::Rules rules = c.field ? LineEditor::FieldRules(6) : LineEditor::NameRules(6);
    LineEditor editor(rules, "abcd", 1);
    if (c.insert) editor.Press(kIns);
    EXPECT_EQ(editor.Take(KeyOrPaste{{}, true, c.pasted}), LineEditor::Step::kEditing);
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.cursor(), c.cursor);
    EXPECT_EQ(editor.Take(KeyOrPaste{kEnter}), LineEditor::Step::kEnter);
  }
}

// A full line keeps the cursor on its last cell.
TEST(LineEditorTest, TheCursorStaysInsideTheLine) {
  LineEditor editor(LineEditor::FieldRules(3), "abcdef", 9);
  EXPECT_EQ(editor.text(), "abc");
  EXPECT_EQ(editor.cursor(), 3u);
  EXPECT_EQ(editor.CursorColumn(), 2);
  EXPECT_EQ(LineEditor(LineEditor::FieldRules(0), "abc").CursorColumn(), 0);
}

}  // namespace
}  // namespace inkpeek::ui
