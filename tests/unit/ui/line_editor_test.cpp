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
