// Starting a program on Windows: no shell, the one argument quoted the way Windows programs
// split their command line, the exit code back, 2 for a program that is not there.
#include <gtest/gtest.h>

#include <string>

#include "host/files.h"
#include "host/process.h"
#include "support/game_fixture.h"
#include "support/work_dir.h"

namespace inkpeek::host {
namespace {

using testing::TempDir;

// tests/e2e/wine/test_editor.cpp: writes its arguments to EDITOR-ARGS.TXT in the working
// directory, one a line, and adds a line to the file it is given.
const std::string kEditor = INKPEEK_TEST_EDITOR;

TEST(WindowsProcessTest, TheFileGoesAsOneArgumentWhateverItsName) {
  TempDir dir;
  testing::WorkingDir inside(dir.path());
  const char* names[] = {"BAR.TXT", "the inn.txt", "it's a $HOME; & ^ file.txt",
                         "100% (of) it.txt"};
  for (const char* name : names) {
    const std::string file = dir.WriteFile(name, "old\r\n");
    EXPECT_EQ(RunProgram(kEditor, file), 0) << name;
    EXPECT_EQ(ReadWholeFile("EDITOR-ARGS.TXT"), file + "\r\n") << name;
    EXPECT_EQ(ReadWholeFile(file), "old\r\n`2A line the editor added.\r\n") << name;
  }
}

TEST(WindowsProcessTest, ACommandsWordsArriveAsTheyWere) {
  TempDir dir;
  testing::WorkingDir inside(dir.path());
  // The editor takes one argument; two make it say so with its exit code, after listing them.
  EXPECT_EQ(RunCommand({kEditor, "-n", "a \"quoted\" word", "ends\\"}), 3);
  EXPECT_EQ(ReadWholeFile("EDITOR-ARGS.TXT"), "-n\r\na \"quoted\" word\r\nends\\\r\n");
  EXPECT_EQ(RunCommand({}), 2);
}

TEST(WindowsProcessTest, ProgramsThatExist) {
  TempDir dir;
  EXPECT_TRUE(ProgramExists(kEditor));
  EXPECT_TRUE(ProgramExists(kEditor.substr(0, kEditor.size() - 4)));  // without ".exe"
  EXPECT_TRUE(ProgramExists(HostDefaultEditor()));                    // on the system's path
  EXPECT_FALSE(ProgramExists(""));
  EXPECT_FALSE(ProgramExists(dir.PathOf("none.exe")));
  EXPECT_FALSE(ProgramExists(dir.WriteFile("EDIT.BAT", "@echo off\r\n")));
  EXPECT_FALSE(ProgramExists(dir.path()));
}

TEST(WindowsProcessTest, ExitCodesAndStartFailures) {
  TempDir dir;
  testing::WorkingDir inside(dir.path());
  // No argument at all for an empty command line: the editor says so with its exit code 3.
  EXPECT_EQ(RunProgram(kEditor, ""), 3);
  EXPECT_EQ(ReadWholeFile("EDITOR-ARGS.TXT"), "");
  // The program's name without ".exe", with either separator.
  std::string bare = kEditor.substr(0, kEditor.size() - 4);
  for (char& c : bare) c = c == '/' ? '\\' : c;
  EXPECT_EQ(RunProgram(bare, dir.WriteFile("A.TXT", "")), 0);

  EXPECT_EQ(RunProgram("", "x"), 2);
  EXPECT_EQ(RunProgram(dir.PathOf("no-such-editor.exe"), "x"), 2);
  EXPECT_EQ(RunProgram("no-such-editor-anywhere", "x"), 2);
  EXPECT_EQ(RunProgram(dir.PathOf("NOWHERE\\edit.exe"), "x"), 2);
  // A batch file would go through the command interpreter: it is not started.
  const std::string batch = dir.WriteFile("EDIT.BAT", "@echo off\r\necho ran > RAN.TXT\r\n");
  EXPECT_EQ(RunProgram(batch, "x"), 11);
  EXPECT_FALSE(FileExists("RAN.TXT"));
  // A file that is no program.
  EXPECT_EQ(RunProgram(dir.WriteFile("JUNK.EXE", "not a program"), "x"), 11);
}

}  // namespace
}  // namespace inkpeek::host
