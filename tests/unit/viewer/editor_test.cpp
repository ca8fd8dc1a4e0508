#include "viewer/editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/process.h"
#include "support/game_fixture.h"
#include "support/scoped_env.h"
#include "support/scripted_terminal.h"
#include "support/viewer_stage.h"
#include "viewer/text_viewer.h"

namespace inkpeek::viewer {
namespace {

using testing::CrLfText;
using testing::kEsc;
using testing::Keys;
using testing::kPgDn;
using testing::RowText;
using testing::ScopedEnv;
using testing::ScreenDump;
using testing::ScriptedTerminal;
using testing::TempDir;

std::string TrimRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string NumberedFile(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
  return CrLfText(lines);
}

TEST(EditorTest, EditorThatCannotStartShowsTheSameFileFromTheTop) {
  TempDir dir;
  const std::string file = dir.WriteFile("BAR.TXT", NumberedFile(100));
  struct Case {
    std::string editorPath;
    int suspends;  // nothing to start, nothing handed over
  };
  // An empty path falls back to these, and then to the host's editors on PATH; where the host
  // has an editor of its own whatever the PATH, an empty path starts that one.
  ScopedEnv visual("VISUAL", std::nullopt);
  ScopedEnv editor("EDITOR", std::nullopt);
  ScopedEnv path("PATH", dir.PathOf("no-such-dir"));
  std::vector<Case> cases{{dir.PathOf("no-such-editor"), 1}};
  if (host::HostDefaultEditor().empty()) cases.insert(cases.begin(), {{"", 0}, {"   ", 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE("editor \"" + c.editorPath + "\"");
    ScriptedTerminal term({kPgDn, testing::Key{'E', 0}, kEsc});
    testing::ViewerStage app(term);
    app.config.EditorPath = c.editorPath;
    app.ViewFile = file;
    Screen atEsc;
    term.beforeKey = [&](std::size_t i, const Screen& s) {
      if (i == 2) atEsc = s;
    };
    app.View();
    EXPECT_EQ(term.KeysLeft(), 0u);
    EXPECT_EQ(TrimRight(RowText(atEsc, 2)), "line 1") << ScreenDump(atEsc);
    EXPECT_EQ(TrimRight(RowText(atEsc, 23)), "line 22");
    EXPECT_EQ(TrimRight(RowText(atEsc, 24, 63, 80)), "Lines: 100");
    EXPECT_EQ(term.suspends, c.suspends);
    EXPECT_EQ(term.resumes, c.suspends);

    EXPECT_EQ(RunEditor(app.kit.terminal(), c.editorPath, file), 2);
  }
}

TEST(EditorTest, ChooseEditorTakesThePathThenVisualThenEditorThenTheHostsOwn) {
  struct Case {
    const char* configured;
    const char* visual;  // null: unset
    const char* editor;
    const char* hostDefault;
    const char* chosen;
  };
  const Case cases[] = {
      {"/usr/bin/ed", "vim", "nano", "notepad", "/usr/bin/ed"},
      {"", "vim", "nano", "", "vim"},
      {"", nullptr, "nano", "", "nano"},
      {"", "", "nano", "", "nano"},  // set but empty is unset
      {" \t ", "  ", "emacsclient -t", "", "emacsclient -t"},
      {"", nullptr, nullptr, "notepad", "notepad"},
      {"", nullptr, nullptr, "", ""},
      {"", "", " ", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("configured \"") + c.configured + "\"");
    EXPECT_EQ(ChooseEditor(c.configured, c.visual, c.editor, c.hostDefault), c.chosen);
  }
}

TEST(EditorTest, NoEditorAnywhereStartsNothing) {
  ScopedEnv visual("VISUAL", "");
  ScopedEnv editor("EDITOR", std::nullopt);
  TempDir dir;
  ScopedEnv path("PATH", dir.path());
  if (!host::HostDefaultEditor().empty())
    GTEST_SKIP() << "this host always has an editor of its own";
  const std::string file = dir.WriteFile("LOGNOW.TXT", "x\r\n");
  ScriptedTerminal term;
  EXPECT_EQ(RunEditor(term, "", file), 2);
  EXPECT_EQ(term.suspends, 0);
  // A program that is not there: handed over, and 2 back.
  ScopedEnv other("EDITOR", dir.PathOf("no such") + " -R");
  EXPECT_EQ(RunEditor(term, "", file), 2);
  EXPECT_EQ(term.suspends, 1);
  EXPECT_EQ(term.resumes, 1);
}

}  // namespace
}  // namespace inkpeek::viewer
