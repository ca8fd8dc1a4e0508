#include "viewer/editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/process.h"
#include "support/game_fixture.h"
#include "support/scoped_env.h"
#include "support/scripted_terminal.h"
#include "support/test_editor.h"
#include "support/viewer_stage.h"
#include "viewer/text_viewer.h"

namespace inkpeek::viewer {
namespace {

namespace fs = std::filesystem;
using testing::CrLfText;
using testing::kEsc;
using testing::Keys;
using testing::kPgDn;
using testing::RowText;
using testing::ScopedEnv;
using testing::ScreenDump;
using testing::ScriptedTerminal;
using testing::TempDir;

// For a string of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
// is erased. "ab  " gives 1 + 1, and the erase starts at index 2.
std::string TrimRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Each line carries its own number counted from 1, so a screen row tells which part of the file is
// in view.
std::string NumberedFile(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
  return CrLfText(lines);
}

// Knows whether the editor had run by the time the terminal was handed over and taken back.
class WatchingTerminal : public ScriptedTerminal {
 public:
  WatchingTerminal(std::vector<testing::Key> keys, std::string trace)
      : ScriptedTerminal(std::move(keys)), trace_(std::move(trace)) {}
  void Suspend() override {
    // The base class goes first, so the trace is looked for when the handover is complete.
    ScriptedTerminal::Suspend();
    ranBeforeSuspend = fs::exists(trace_);
  }
  void Resume() override {
    ScriptedTerminal::Resume();
    ranBeforeResume = fs::exists(trace_);
  }
  // Both flags start at the value the test rejects, so a Suspend or Resume that is never called
  // fails the test too.
  bool ranBeforeSuspend = true;
  bool ranBeforeResume = false;

 private:
  std::string trace_;
};

TEST(EditorTest, EditorGetsTheHostPathAsItsOneArgument) {
  TempDir dir;
  const std::string trace = dir.PathOf("args.txt");
  const std::string editor =
      testing::MakeTestEditor(dir, "editor", trace, testing::EditorThen::kNothing, 7);
  const std::string tricky = "it's a $HOME; file.txt";
  dir.WriteFile(tricky, "x\r\n");
  struct Case {
    std::string commandLine;
    std::string argument;
  };
  // A file that is there goes as the host's path, with the host's separators throughout.
  const std::string onDisk = host::ShownPath(dir.PathOf(tricky));
  const std::string dosName = dir.path() + "\\IT'S A $HOME; FILE.TXT";
  const Case cases[] = {
      {dir.PathOf(tricky), onDisk},
      // A DOS-style name reaches the editor as the file on disk (where case tells names apart;
      // elsewhere the name as typed is that file).
      {dosName, dir.TellsCaseApart() ? onDisk : host::ShownPath(dosName)},
      // A file that is not there yet goes as typed.
      {dir.PathOf("new file.txt"), dir.PathOf("new file.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    fs::remove(trace);
    WatchingTerminal term({}, trace);
    testing::ViewerStage app(term);
    EXPECT_EQ(RunEditor(app.kit.terminal(), editor, c.commandLine), 7);
    EXPECT_EQ(dir.ReadFile("args.txt"), "1\n" + c.argument + "\n");
    EXPECT_EQ(term.suspends, 1);
    EXPECT_EQ(term.resumes, 1);
    EXPECT_FALSE(term.ranBeforeSuspend);
    EXPECT_TRUE(term.ranBeforeResume);
  }
}

TEST(EditorTest, ViewerShowsWhatTheEditorWrote) {
  TempDir dir;
  dir.WriteFile("view.txt", NumberedFile(3));
  // An exit code that says the editor failed is told, and what it wrote is shown all the same.
  const std::string editor =
      testing::MakeTestEditor(dir, "append", "", testing::EditorThen::kAppendLine, 1);
  ScriptedTerminal term(Keys("e"));
  term.Add(testing::kEnter);
  term.Add(kEsc);
  testing::ViewerStage app(term);
  app.config.EditorPath = editor;
  // The DOS way: if the editor got this name as typed, it would write a second file.
  app.ViewFile = dir.path() + "\\VIEW.TXT";
  Screen atEsc;
  std::string said;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 1) said = RowText(s, 12);
    if (i == 2) atEsc = s;
  };
  app.View();
  EXPECT_EQ(term.KeysLeft(), 0u);
  EXPECT_NE(said.find(" The editor ended with exit code 1. Press a key! "), std::string::npos)
      << said;
  EXPECT_EQ(term.suspends, 1);
  EXPECT_EQ(term.resumes, 1);
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(TrimRight(RowText(atEsc, 2 + i)), "line " + std::to_string(i)) << ScreenDump(atEsc);
  EXPECT_EQ(TrimRight(RowText(atEsc, 24, 63, 80)), "Lines: 4");
  if (dir.TellsCaseApart()) {
    EXPECT_FALSE(dir.Exists("VIEW.TXT"));
  }
}

TEST(EditorTest, ViewerReturnsAtOnceWhenTheEditorRemovedTheFile) {
  TempDir dir;
  const std::string file = dir.WriteFile("DIRT.TXT", NumberedFile(40));
  const std::string editor =
      testing::MakeTestEditor(dir, "rm", "", testing::EditorThen::kRemoveTheFile, 0);
  ScriptedTerminal term(Keys("e"));  // no Esc: another key read would throw
  testing::ViewerStage app(term);
  app.config.EditorPath = editor;
  app.ViewFile = file;
  app.View();
  EXPECT_EQ(term.KeysLeft(), 0u);
  EXPECT_FALSE(dir.Exists("DIRT.TXT"));
}

// While the editor has the terminal, the file becomes what the test says.
class RewritingTerminal : public ScriptedTerminal {
 public:
  RewritingTerminal(std::vector<testing::Key> keys, std::string file, std::string bytes)
      : ScriptedTerminal(std::move(keys)), file_(std::move(file)), bytes_(std::move(bytes)) {}
  void Suspend() override {
    ScriptedTerminal::Suspend();
    testing::WriteBytes(file_, bytes_);
  }

 private:
  std::string file_;
  std::string bytes_;
};

// The viewer opens the file again at the line it was on, as far as the file now reaches; it
// does not jump to the end of a file that grew, nor back to line 1.
TEST(EditorTest, ViewerComesBackAtTheLineItWasOn) {
  TempDir dir;
  const std::string editor =
      testing::MakeTestEditor(dir, "edit", "", testing::EditorThen::kNothing, 0);
  struct Case {
    std::vector<testing::Key> keys;  // before E
    int linesAfter;                  // of the file the editor leaves
    int top;                         // the top line afterwards
  };
  const Case cases[] = {
      {{kPgDn}, 100, 23},
      {{kPgDn, kPgDn, testing::kDown}, 100, 46},
      {{testing::kEnd}, 120, 79},
      {{testing::kEnd}, 60, 39},  // clamped: the last page of what is left
      {{kPgDn, kPgDn}, 10, 1},
      {{kPgDn}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keys.size()) + " keys, then " + std::to_string(c.linesAfter) +
                 " lines");
    const std::string file = dir.WriteFile("DIRT.TXT", NumberedFile(100));
    std::vector<testing::Key> keys = c.keys;
    keys.push_back(testing::Key{'E', 0});
    keys.push_back(kEsc);
    RewritingTerminal term(keys, file, NumberedFile(c.linesAfter));
    testing::ViewerStage app(term);
    app.config.EditorPath = editor;
    app.ViewFile = file;
    Screen atEsc;
    term.beforeKey = [&](std::size_t i, const Screen& s) {
      if (i == keys.size() - 1) atEsc = s;
    };
    app.View();
    EXPECT_EQ(term.KeysLeft(), 0u);
    EXPECT_EQ(term.suspends, 1);
    // A file shorter than a page starts on the window's second row.
    const int firstRow = c.linesAfter < 22 ? 3 : 2;
    const std::string firstText = c.linesAfter == 0 ? "" : "line " + std::to_string(c.top);
    EXPECT_EQ(TrimRight(RowText(atEsc, firstRow)), firstText) << ScreenDump(atEsc);
    EXPECT_EQ(TrimRight(RowText(atEsc, 24, 63, 80)), "Lines: " + std::to_string(c.linesAfter));
  }
}

// An editor that writes the number of its arguments and each of them, one a line.
std::string ArgsEditor(const TempDir& dir, std::string_view name, const std::string& trace) {
  return testing::MakeTestEditor(dir, name, trace, testing::EditorThen::kNothing, 0);
}

TEST(EditorTest, SettingsWithArgumentsAndBlanksReachTheEditorAsWords) {
  TempDir dir;
  const std::string trace = dir.PathOf("args.txt");
  const std::string plain = ArgsEditor(dir, "ed", trace);
  dir.MakeDir("My Editor");
  const std::string spaced = ArgsEditor(dir, "My Editor/ed it", trace);
  const std::string file = dir.WriteFile("LOGNOW.TXT", "x\r\n");
  struct Case {
    const char* name;
    std::string configured;
    std::optional<std::string> visual;
    std::optional<std::string> editor;
    std::vector<std::string> arguments;  // what the editor got
  };
  const Case cases[] = {
      {"path alone", plain, "vi", "vi", {file}},
      {"path and arguments",
       plain + " -R  --line=3",
       std::nullopt,
       std::nullopt,
       {"-R", "--line=3", file}},
      {"tabs split too", plain + "\t-t", std::nullopt, std::nullopt, {"-t", file}},
      {"blanks in the program's own name", spaced, std::nullopt, std::nullopt, {file}},
      {"VISUAL with an argument", "", plain + " -R", "no-such-editor", {"-R", file}},
      {"EDITOR when VISUAL is empty", "", "", plain + " +1", {"+1", file}},
      {"EDITOR when VISUAL is unset", "", std::nullopt, plain, {file}},
      {"VISUAL naming a program with blanks", "", spaced, std::nullopt, {file}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv visual("VISUAL", c.visual);
    ScopedEnv editor("EDITOR", c.editor);
    fs::remove(trace);
    ScriptedTerminal term;
    EXPECT_EQ(RunEditor(term, c.configured, file), 0);
    std::string expected = std::to_string(c.arguments.size()) + "\n";
    for (const std::string& a : c.arguments) expected += host::ShownPath(a) + "\n";
    EXPECT_EQ(dir.ReadFile("args.txt"), expected);
    EXPECT_EQ(term.suspends, 1);
  }
}

// An editor that cannot be started, or that ends with an error, is told; then the same file is
// shown again at the line it was on.
TEST(EditorTest, EditorThatCannotStartOrFailsIsToldAndTheSameFileShownWhereItWas) {
  TempDir dir;
  const std::string file = dir.WriteFile("BAR.TXT", NumberedFile(100));
  const std::string failing =
      testing::MakeTestEditor(dir, "fails", "", testing::EditorThen::kNothing, 3);
  struct Case {
    std::string editorPath;
    int suspends;  // nothing to start, nothing handed over
    int result;
    std::string said;
  };
  const std::string missing = dir.PathOf("no-such-editor");
  const std::string none = "No editor is set: J sets one (or $VISUAL or $EDITOR).";
  // An empty path falls back to these, and then to the host's editors on PATH; where the host
  // has an editor of its own whatever the PATH, an empty path starts that one.
  ScopedEnv visual("VISUAL", std::nullopt);
  ScopedEnv editor("EDITOR", std::nullopt);
  ScopedEnv path("PATH", dir.PathOf("no-such-dir"));
  std::vector<Case> cases{
      {missing, 1, 2, "Editor ..." + missing.substr(missing.size() - 27) + ": no such file."},
      {failing, 1, 3, "The editor ended with exit code 3."}};
  if (host::HostDefaultEditor().empty()) {
    cases.insert(cases.begin(), {{"", 0, 2, none},
                                 {"   ", 0, 2, none},
                                 {"Full path and file name of text editor", 0, 2, none}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("editor \"" + c.editorPath + "\"");
    ScriptedTerminal term({kPgDn, testing::Key{'E', 0}, testing::kEnter, kEsc});
    testing::ViewerStage app(term);
    app.config.EditorPath = c.editorPath;
    app.ViewFile = file;
    Screen atEsc;
    std::string said;
    term.beforeKey = [&](std::size_t i, const Screen& s) {
      if (i == 2) said = RowText(s, 12);
      if (i == 3) atEsc = s;
    };
    app.View();
    EXPECT_EQ(term.KeysLeft(), 0u);
    EXPECT_NE(said.find(" " + c.said + " Press a key! "), std::string::npos) << said;
    EXPECT_EQ(TrimRight(RowText(atEsc, 2)), "line 23") << ScreenDump(atEsc);
    EXPECT_EQ(TrimRight(RowText(atEsc, 23)), "line 44");
    EXPECT_EQ(TrimRight(RowText(atEsc, 24, 63, 80)), "Lines: 100");
    EXPECT_EQ(term.suspends, c.suspends);
    EXPECT_EQ(term.resumes, c.suspends);

    std::string problem;
    EXPECT_EQ(RunEditor(app.kit.terminal(), config::EditorSetting(app.config), file, &problem),
              c.result);
    EXPECT_EQ(problem, c.said);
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
  // The rows go down the order of choice. With " \t " configured and "  " in VISUAL, both are
  // passed over and "emacsclient -t" is chosen, its argument still attached.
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
