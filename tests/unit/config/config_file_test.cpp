/*
 * Saves and loads INKPEEK.CFG as a real file in a temporary working directory and compares the
 * result with ten plain strings per record. The fixture supplies the directory, the switch into it
 * and a session whose config the tests fill, save and reload; Fields flattens that record and
 * Lines builds the matching expectation or input. Rules that work on a single value, such as
 * default texts and the spelling of a game path, are tested without the fixture. The last tests
 * make a save fail and check that the error is thrown and that what stood on disk is untouched.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/io_error.h"
#include "screen/ascii.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/session_stage.h"
#include "support/unusual_files.h"
#include "support/work_dir.h"

namespace inkpeek::testing {
namespace {

namespace fs = std::filesystem;
using config::ProgramConfig;

// Every field of the record, in file order, for comparisons with a readable failure.
std::vector<std::string> Fields(const ProgramConfig& c) {
  // The paths of the three games come before the editor and their aliases after it, so game 0 has
  // its path at index 3 and its alias at index 7. The literal lists in the tests rely on these
  // positions.
  return {c.FirstName.str(),      c.LastName.str(),      c.BbsName.str(),    c.Games[0].Path.str(),
          c.Games[1].Path.str(),  c.Games[2].Path.str(), c.EditorPath.str(), c.Games[0].Alias.str(),
          c.Games[1].Alias.str(), c.Games[2].Alias.str()};
}

// Pads a short list with empty strings up to the ten lines of a file, so Lines({"First", "Last",
// "Board"}) ends in seven empty ones. A longer list would be cut to ten, so the test with extra
// lines does not use it.
std::vector<std::string> Lines(std::vector<std::string> first) {
  first.resize(10);
  return first;
}

// INKPEEK.CFG is a bare name: each test runs in its own directory.
class ConfigFileTest : public ::testing::Test {
 protected:
  void WriteConfig(std::string_view bytes) { dir.WriteFile("INKPEEK.CFG", bytes); }
  std::string ReadConfig() { return dir.ReadFile("INKPEEK.CFG"); }

  // Declaration order matters: the directory must exist before the working directory moves into
  // it, and the terminal before the session that takes it. Destruction runs in reverse, so the
  // directory goes last.
  TempDir dir;
  WorkingDir here{dir.path()};
  ScriptedTerminal term;
  testing::SessionStage app{term};
};

TEST_F(ConfigFileTest, SaveWritesTenLinesInFileOrderAndLoadGivesTheRecordBack) {
  ProgramConfig& c = app.config;
  c.FirstName = "Seth";
  c.LastName = "Able";
  c.BbsName = "The Red Dragon BBS";
  // The braces take the alias first and the path second, the opposite of the order in the file.
  c.Games[0] = {"Main game", "/HOME/BBS/LORD"};
  c.Games[1] = {"Test game", "C:\\LORD2"};
  c.Games[2] = {"`2Green", "D:\\GAMES\\LORD"};
  c.EditorPath = "c:\\util\\ed.exe";
  config::SaveConfig(app.config);
  EXPECT_EQ(ReadConfig(),
            "Seth\r\nAble\r\nThe Red Dragon BBS\r\n/HOME/BBS/LORD\r\nC:\\LORD2\r\n"
            "D:\\GAMES\\LORD\r\nc:\\util\\ed.exe\r\nMain game\r\nTest game\r\n`2Green\r\n");
  EXPECT_TRUE(config::ConfigPresent());

  // A second session starts without the saved values, so equal fields can only have come from the
  // file. The paths above are already upper case without a trailing separator, otherwise the round
  // trip would not be exact.
  ScriptedTerminal otherTerm;
  testing::SessionStage other(otherTerm);
  config::LoadConfig(other.config);
  EXPECT_EQ(Fields(other.config), Fields(app.config));
}

TEST_F(ConfigFileTest, GamePathsAreSavedUpperCaseAndLoseOneTrailingSeparator) {
  app.config.Games[0].Path = "c:\\lord\\";
  app.config.Games[1].Path = "/home/bbs/lord/";
  app.config.Games[2].Path = "c:\\lord\\\\";
  app.config.EditorPath = "c:\\util\\";
  app.config.Games[0].Alias = "lower alias";
  config::SaveConfig(app.config);
  const std::string text = ReadConfig();
  // The leading line end pins the first path to the start of its line, and the alias after the
  // editor shows that nothing slipped in between.
  EXPECT_NE(text.find("\r\nC:\\LORD\\\r\n/HOME/BBS/LORD/\r\nC:\\LORD\\\\\r\nc:\\util\\\r\n"
                      "lower alias\r\n"),
            std::string::npos)
      << text;
  // Saving leaves the record in memory as it was.
  EXPECT_EQ(app.config.Games[0].Path, "c:\\lord\\");

  config::LoadConfig(app.config);
  EXPECT_EQ(app.config.Games[0].Path, "C:\\LORD");
  EXPECT_EQ(app.config.Games[1].Path, "/HOME/BBS/LORD");
  EXPECT_EQ(app.config.Games[2].Path, "C:\\LORD\\");  // only one goes
  EXPECT_EQ(app.config.EditorPath, "c:\\util\\");     // not a game path
}

TEST_F(ConfigFileTest, LoadTrimsBlanksOnlyAndThenTheSeparator) {
  WriteConfig(CrLfText(Lines({"  \tJoe\t  ", "   Smith", "BBS   ", "  C:\\  ", " /lord/ ", "",
                              "  vi -x  ", "   Main game   ", "     ", "a  b"})));
  config::LoadConfig(app.config);
  EXPECT_EQ(Fields(app.config), (std::vector<std::string>{"\tJoe\t", "Smith", "BBS", "C:", "/lord",
                                                          "", "vi -x", "Main game", "", "a  b"}));
}

TEST_F(ConfigFileTest, LongLinesAreCutToTheFieldBeforeTrimming) {
  const std::string forty(40, 'N');
  const std::string path(85, 'p');
  // The first 30 characters of the second line are five blanks and 25 letters.
  WriteConfig(CrLfText(Lines({forty, "     " + forty, "B", path + "\\", "", "", "", forty})));
  config::LoadConfig(app.config);
  EXPECT_EQ(app.config.FirstName, std::string(30, 'N'));
  // Trimming before the cut would have given 30 letters here.
  EXPECT_EQ(app.config.LastName, std::string(25, 'N'));
  EXPECT_EQ(app.config.BbsName, "B");  // the rest of a long line was skipped, not carried on
  EXPECT_EQ(app.config.Games[0].Alias, std::string(30, 'N'));

  config::SaveConfig(app.config);
  // The 32 characters are the 30 letters that were kept plus CR LF: the cut value is what gets
  // written back.
  EXPECT_EQ(ReadConfig().substr(0, 32), std::string(30, 'N') + "\r\n");
}

// A game path or an editor path holds what the host allows: cut to 80 it would name another
// directory (or none). The names and aliases keep their sizes.
TEST_F(ConfigFileTest, PathsAreNeverCut) {
  // Lengths just below, at and just above 80, then far beyond it.
  for (std::size_t length : {79, 80, 81, 200, 1000}) {
    SCOPED_TRACE(length);
    // The slash counts towards the length, so the whole path has exactly that many characters.
    const std::string path = "/" + std::string(length - 1, 'p');
    const std::string editor = "/" + std::string(length - 1, 'e');
    // The trailing separator and the two leading blanks make the lines longer than the values: at
    // length 80 the first path line has 81 characters and the second 82, and both must still load
    // as the same 80.
    WriteConfig(CrLfText(Lines({"F", "L", "B", path + "\\", "  " + path, "", editor, "A"})));
    config::LoadConfig(app.config);
    EXPECT_EQ(app.config.Games[0].Path, path);
    EXPECT_EQ(app.config.Games[1].Path, path);
    EXPECT_EQ(app.config.EditorPath, editor);
    config::SaveConfig(app.config);
    config::LoadConfig(app.config);
    EXPECT_EQ(app.config.Games[0].Path, UpperAscii(path));
    EXPECT_EQ(app.config.EditorPath, editor);
    EXPECT_EQ(app.config.Games[0].Alias, "A");
  }
}

// A configuration last saved by a Unix tool: every field reads, and a save writes them all
// back with CR LF instead of wiping the paths, the editor and the aliases.
TEST_F(ConfigFileTest, AConfigWithLfLineEndsKeepsEveryFieldThroughASave) {
  // The two line feeds in a row are the empty third game path. Loading keeps the lower case and
  // drops the separator of /bbs/lord2/; the upper case appears only in the saved bytes.
  WriteConfig("Seth\nAble\nRed Dragon\n/bbs/lord\n/bbs/lord2/\n\nvi\nMain\nSecond\nThird\n");
  config::LoadConfig(app.config);
  const std::vector<std::string> expected{"Seth", "Able", "Red Dragon", "/bbs/lord", "/bbs/lord2",
                                          "",     "vi",   "Main",       "Second",    "Third"};
  EXPECT_EQ(Fields(app.config), expected);
  config::SaveConfig(app.config);
  EXPECT_EQ(ReadConfig(),
            "Seth\r\nAble\r\nRed Dragon\r\n/BBS/LORD\r\n/BBS/LORD2\r\n\r\nvi\r\nMain\r\n"
            "Second\r\nThird\r\n");
}

// An INKPEEK.CFG that is a directory, a pipe or a device is no configuration: nothing is read
// (and nothing blocks), the menu refuses what needs one.
TEST_F(ConfigFileTest, ANameThatIsNoFileIsNoConfiguration) {
  std::vector<UnusualFile> makers{
      {"a directory", [](const std::string& p) { return fs::create_directory(p); }}};
  for (const UnusualFile& unusual : UnusualFiles()) makers.push_back(unusual);
  for (const UnusualFile& maker : makers) {
    SCOPED_TRACE(maker.what);
    // Stops the test if the entry could not be made, because the checks below would also pass with
    // no entry at all.
    ASSERT_TRUE(maker.make(dir.PathOf("INKPEEK.CFG")));
    app.config.FirstName = "kept";
    app.config.Games[0].Path = "/kept";
    EXPECT_FALSE(config::ConfigPresent());
    config::LoadConfig(app.config);
    EXPECT_EQ(app.config.FirstName, "kept");
    EXPECT_EQ(app.config.Games[0].Path, "/kept");
    // The name has to be free again before the next maker can use it.
    fs::remove(dir.PathOf("INKPEEK.CFG"));
  }
}

TEST_F(ConfigFileTest, MissingLinesGiveEmptyFieldsAndExtraLinesAreIgnored) {
  // Old values that must not survive: a file that exists but is short empties the fields it has no
  // line for, whereas a missing file leaves the record alone.
  app.config.Games[0] = {"old alias", "/old"};
  app.config.EditorPath = "old editor";
  WriteConfig(CrLfText({"First", "Last", "Board"}));
  config::LoadConfig(app.config);
  EXPECT_EQ(Fields(app.config), Lines({"First", "Last", "Board"}));

  WriteConfig(CrLfText({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  config::LoadConfig(app.config);
  EXPECT_EQ(Fields(app.config),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

TEST_F(ConfigFileTest, TextFileRulesApply) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> fields;
  };
  // Ctrl-Z counts even in the middle of a line: "La" before it is kept, while "st" and the whole
  // Board line are lost. In "A\r\n\nC" the CR LF is one end and the next LF another, which gives
  // one empty line between A and C.
  const std::vector<Case> cases{
      {"Ctrl-Z ends the file", "First\r\nLa\x1Ast\r\nBoard\r\n", Lines({"First", "La"})},
      {"a lone LF ends a line too", "Joe\nSmith\nBBS\n", Lines({"Joe", "Smith", "BBS"})},
      {"CR LF is one line end", "A\r\n\nC", Lines({"A", "", "C"})},
      {"the last line needs no CR LF",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nTen",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "Ten"}},
      {"a CR alone ends a line", "A\rB\r\nC", Lines({"A", "B", "C"})},
      {"a UTF-8 byte-order mark at the start is skipped", "\xEF\xBB\xBFSam\r\nSysop",
       Lines({"Sam", "Sysop"})},
      {"one anywhere else is text", "Sam\r\n\xEF\xBB\xBFSysop",
       Lines({"Sam", "\xEF\xBB\xBFSysop"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(c.bytes);
    config::LoadConfig(app.config);
    // The same record is reused for each case, so comparing all ten fields also proves that the
    // values of the case before are gone, such as the ten full lines ahead of the "A\rB" case.
    EXPECT_EQ(Fields(app.config), c.fields);
  }
}

TEST_F(ConfigFileTest, WithoutTheFileLoadChangesNothing) {
  app.config.FirstName = "kept";
  app.config.Games[1].Path = "/kept";
  EXPECT_FALSE(config::ConfigPresent());
  config::LoadConfig(app.config);
  EXPECT_EQ(app.config.FirstName, "kept");
  EXPECT_EQ(app.config.Games[1].Path, "/kept");
}

// The default texts the settings screen stores for an empty value count as no value where
// they are used, in any case, as the file holds game paths upper-cased.
TEST(DefaultTextTest, ADefaultTextIsNoEditorAndNoGamePath) {
  struct Case {
    std::string value;
    bool gamePathSet;
    bool editorSet;
  };
  // Each kind of field knows only its own default texts: a game text is a valid editor value and
  // the editor text a valid game path. The whole text must match, so the one with a 2 added at the
  // end counts as a real value for both.
  const std::vector<Case> cases{
      {"", false, false},
      {"FULL PATH TO THE FIRST LORD GAME", false, true},
      {"FULL path to the second LORD game", false, true},
      {"full path to the third lord game", false, true},
      {"Full path and file name of text editor", true, false},
      {"FULL PATH AND FILE NAME OF TEXT EDITOR", true, false},
      {"/srv/lord", true, true},
      {"FULL PATH TO THE FIRST LORD GAME2", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(config::GamePathSet(c.value), c.gamePathSet);
    ProgramConfig config;
    config.EditorPath = c.value;
    EXPECT_EQ(config::EditorSetting(config), c.editorSet ? c.value : "");
  }
}

// On a case-sensitive file system the upper-cased path may be another directory than the game.
TEST(GamePathToSaveTest, KeptAsTypedOnlyWhereUpperCaseWouldNameSomethingElse) {
  if (!TempDir().TellsCaseApart()) GTEST_SKIP() << "Lord and LORD are one name here";
  struct Case {
    const char* name;
    std::vector<std::string> dirs;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> links;  // link, target
    std::string typed;
    std::string saved;
  };
  // The typed spelling is kept only when the upper-cased name exists as a different entry, be it a
  // directory or a file. If that name is absent, or is a link to the same directory, the
  // upper-cased form is saved.
  const std::vector<Case> cases = {
      {"both spellings: the game's", {"Lord", "LORD"}, {}, {}, "Lord", "Lord"},
      {"both spellings: the upper one", {"Lord", "LORD"}, {}, {}, "LORD", "LORD"},
      // "lord" is found as LORD, the first match in byte order: the same place either way.
      {"both spellings: neither", {"Lord", "LORD"}, {}, {}, "lord", "LORD"},
      {"a trailing separator", {"Lord", "LORD"}, {}, {}, "Lord/", "Lord/"},
      {"a relative path", {"Lord", "LORD"}, {}, {}, "./Lord", "./Lord"},
      {"a deeper component, DOS separators",
       {"bbs/Lord", "bbs/LORD"},
       {},
       {},
       "bbs\\Lord",
       "bbs\\Lord"},
      {"a file of the upper-cased name", {"Lord"}, {"LORD"}, {}, "Lord", "Lord"},
      {"only one spelling", {"Lord"}, {}, {}, "Lord", "LORD"},
      {"the upper-cased name links to the game", {"Lord"}, {}, {{"LORD", "Lord"}}, "Lord", "LORD"},
      {"nothing there", {}, {}, {}, "new/game", "NEW/GAME"},
      {"the default text",
       {},
       {},
       {},
       "FULL path to the first LORD game",
       "FULL PATH TO THE FIRST LORD GAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so entries of one case cannot decide the result of the next.
    TempDir dir;
    WorkingDir here{dir.path()};
    for (const std::string& d : c.dirs) dir.MakeDir(d);
    for (const std::string& f : c.files) dir.WriteFile(f, "x");
    // Link and target are both relative, so this needs the working directory set above and the
    // target directories made first.
    for (const auto& [link, target] : c.links) fs::create_directory_symlink(target, link);
    EXPECT_EQ(config::GamePathToSave(c.typed), c.saved);
  }
  // An absolute path whose leading components are lower case on disk.
  TempDir dir;
  dir.MakeDir("Lord");
  dir.MakeDir("LORD");
  // Upper-casing the whole path also changes the leading components, and the result need not exist
  // literally. LORD must still be recognised as a different directory, so the path stays as typed.
  EXPECT_EQ(config::GamePathToSave(dir.PathOf("Lord")), dir.PathOf("Lord"));
  TempDir lone;
  lone.MakeDir("Lord");
  // With no second spelling the complete path is upper-cased, leading components included.
  EXPECT_EQ(config::GamePathToSave(lone.PathOf("Lord")), UpperAscii(lone.PathOf("Lord")));
}

// Tries a real file instead of reading the mode bits, since a privileged user is not bound by
// them. The stream is a temporary and is closed at the end of its statement, before the probe is
// removed.
bool CanCreateFileIn(const std::string& dir) {
  const std::string probe = dir + "/probe";
  bool created = static_cast<bool>(std::ofstream(probe));
  if (created) fs::remove(probe);
  return created;
}

TEST_F(ConfigFileTest, AFailedSaveThrowsAndLeavesTheOldFileWhole) {
  const std::string old = CrLfText(Lines({"Old", "File"}));
  const std::string sub = dir.MakeDir("locked");
  // The old file has to be written before the directory loses its write permission.
  dir.WriteFile("locked/INKPEEK.CFG", old);
  // Read and execute still allow listing the directory and opening the file in it, but no entry
  // can be created, renamed or removed there.
  fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
  if (CanCreateFileIn(sub)) GTEST_SKIP() << "a privileged user can write a read-only directory";
  WorkingDir inLocked(sub);

  app.config.FirstName = "New";
  try {
    config::SaveConfig(app.config);
    // Without this line a save that returned normally would pass the test unnoticed.
    ADD_FAILURE() << "SaveConfig returned";
  } catch (const host::IoError& e) {
    EXPECT_EQ(e.code, host::kAccessDenied);
  }
  EXPECT_EQ(dir.ReadFile("locked/INKPEEK.CFG"), old);
  // Exactly one entry means that the failed save left no temporary file next to the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1);
}

TEST_F(ConfigFileTest, ASaveOverADirectoryThrows) {
  dir.MakeDir("INKPEEK.CFG");
  try {
    config::SaveConfig(app.config);
    ADD_FAILURE() << "SaveConfig returned";
  } catch (const host::IoError& e) {
    // A directory in the way is reported with the same code as a missing permission.
    EXPECT_EQ(e.code, host::kAccessDenied);
  }
  EXPECT_TRUE(fs::is_directory(dir.PathOf("INKPEEK.CFG")));
  // The directory itself is the single entry, so nothing half-written remains beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace inkpeek::testing
