#include "viewer/text_viewer.h"
#include "viewer/followed_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/io_error.h"
#include "render/colour_text.h"
#include "screen/version.h"
#include "support/game_fixture.h"
#include "support/scoped_env.h"
#include "support/scripted_terminal.h"
#include "support/test_editor.h"
#include "support/unusual_files.h"
#include "support/viewer_stage.h"
#include "support/work_dir.h"

namespace inkpeek::viewer {
namespace {

using testing::ColumnRuler;
using testing::CrLfText;
using testing::FindOnRow;
using testing::kEsc;
using testing::Key;
using testing::RowHasAttr;
using testing::RowText;
using testing::ScreenDump;
using testing::ScriptedTerminal;
using testing::TempDir;

constexpr std::uint8_t kTextAttr = Attr(7, 0);
constexpr std::uint8_t kBarAttr = Attr(1, 1);
const std::string kTitle = std::string(kProgramTitle) + " " + kProgramVersion;
const std::string kHelp = "< \x18, \x19, PgUp, PgDn, <E>dit, ESC >";
const std::string kHelpWithAdd = "< \x18, \x19, PgUp, PgDn, <E>dit, <A>dd, ESC >";

std::string LineText(int n) {
  return "line " + std::to_string(n);
}

std::string NumberedFile(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back(LineText(i));
  return CrLfText(lines);
}

std::string TrimRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Rows 2-23, trailing blanks dropped.
std::vector<std::string> WindowRows(const Screen& s) {
  std::vector<std::string> rows;
  for (int y = 2; y <= 23; ++y) rows.push_back(TrimRight(RowText(s, y)));
  return rows;
}

// Rows 2-23 of a file of `n` numbered lines with line `first` at the top. A file shorter than
// the window is drawn from row 3, row 2 left blank.
std::vector<std::string> ExpectedRows(int n, int first) {
  std::vector<std::string> rows(22);
  if (n < 22) {
    for (int k = 0; k < n; ++k) rows[k + 1] = LineText(k + 1);
  } else {
    for (int k = 0; k < 22; ++k) rows[k] = LineText(first + k);
  }
  return rows;
}

// d, u, n, p: Down, Up, PgDn, PgUp; < and >: Home and End; [ and ]: Left and Right; anything
// else the character itself (testing::Keys gives every character as itself).
std::vector<Key> Script(std::string_view s) {
  std::vector<Key> keys;
  for (char c : s) {
    switch (c) {
      case 'd':
        keys.push_back(testing::kDown);
        break;
      case 'u':
        keys.push_back(testing::kUp);
        break;
      case 'n':
        keys.push_back(testing::kPgDn);
        break;
      case 'p':
        keys.push_back(testing::kPgUp);
        break;
      case '<':
        keys.push_back(testing::kHome);
        break;
      case '>':
        keys.push_back(testing::kEnd);
        break;
      case '[':
        keys.push_back(testing::kLeft);
        break;
      case ']':
        keys.push_back(testing::kRight);
        break;
      default:
        keys.push_back(Key{static_cast<std::uint8_t>(c), 0});
    }
  }
  return keys;
}

// One viewer run on a scripted terminal: the keys, then Esc.
struct Session {
  Session(const std::string& viewFile, std::vector<Key> keys) : term(std::move(keys)) {
    app.ViewFile = viewFile;
  }

  // The screen the sysop saw when the final Esc was read.
  Screen ViewToEsc(const std::function<void()>& addAction = {}) {
    const std::size_t escIndex = term.KeysLeft();
    term.Add(kEsc);
    Screen atEsc;
    term.beforeKey = [&](std::size_t i, const Screen& s) {
      screens.push_back(s);
      if (i == escIndex) atEsc = s;
    };
    app.View(addAction);
    EXPECT_EQ(term.KeysLeft(), 0u) << "the viewer left before the final Esc";
    return atEsc;
  }

  ScriptedTerminal term;
  testing::ViewerStage app{term};
  std::vector<Screen> screens;  // at each key read
};

TEST(TextViewerTest, KeysMoveThePageWithinItsBounds) {
  struct Case {
    int lines;
    std::string keys;
    int first;
  };
  const std::string thirtyPgDn(30, 'n');
  const Case cases[] = {
      {5, "", 1},
      {5, "dnup", 1},
      {22, "", 1},
      {22, "dn", 1},
      {23, "d", 2},
      {23, "dd", 2},
      {23, "n", 2},
      {23, "np", 1},
      {23, "du", 1},
      {23, "u", 1},
      {23, "p", 1},
      {100, "n", 23},
      {100, "nn", 45},
      {100, "nnn", 67},
      {100, "nnnn", 79},
      {100, "nnnnn", 79},
      {100, "nnnnnd", 79},
      {100, "nnnnp", 57},
      {100, "nnnnpppp", 1},
      {100, "ddd", 4},
      {100, "nu", 22},
      {100, "nd", 24},
      {100, "ndddu", 25},
      {100, "dddp", 1},
      // The capital letters are the second codes of the arrows and page keys.
      {100, "QQ", 45},
      {100, "QQI", 23},
      {100, "PPPH", 3},
      {100, "HI", 1},
      // Home goes to the first line, End to the last page: the last line on the bottom row.
      {5, ">", 1},
      {5, "><", 1},
      {22, ">", 1},
      {23, ">", 2},
      {23, "><", 1},
      {100, "n<", 1},
      {100, ">", 79},
      {100, ">>d", 79},
      {100, ">u", 78},
      {100, ">p<", 1},
      {600, ">", 579},
      {600, "nnn><", 1},
      // Other extended keys and other lower-case letters do nothing; nor does O, the character
      // of End's second code.
      {100, "n[]", 23},
      {100, "xPhi", 2},
      {100, "nO", 23},
      // The pagers' keys: j and k a line, Space and b a page, g and G the first line and the
      // last page, with the same bounds.
      {100, "jjj", 4},
      {100, "jjk", 2},
      {100, "k", 1},
      {23, "jj", 2},
      {100, " ", 23},
      {100, "    ", 79},
      {100, "  b", 23},
      {100, "b", 1},
      {100, "G", 79},
      {100, "Gj", 79},
      {100, "Gk", 78},
      {100, "nng", 1},
      {5, "G j b", 1},
      {600, "G", 579},
      {600, thirtyPgDn, 579},
      {600, thirtyPgDn + "u", 578},
      {600, thirtyPgDn + "puu", 555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, keys \"" + c.keys + "\"");
    TempDir dir;
    Session session(dir.WriteFile("VIEW.TXT", NumberedFile(c.lines)), Script(c.keys));
    const Screen seen = session.ViewToEsc();
    EXPECT_EQ(WindowRows(seen), ExpectedRows(c.lines, c.first)) << ScreenDump(seen);
    EXPECT_EQ(TrimRight(RowText(seen, 24, 50, 80)),
              "             Lines: " + std::to_string(c.lines));
  }
}

// A file too big to look through before its first page is shown: End and a search look
// through the rest first, and so reach its real end.
TEST(TextViewerTest, EndAndSearchInAVeryBigFileReachItsEnd) {
  constexpr int kLines = 500000;
  TempDir dir;
  const std::string path = dir.WriteFile("LOGNOW.TXT", NumberedFile(kLines));
  ASSERT_GT(NumberedFile(kLines).size(), FollowedFile::kOpenLook);
  struct Case {
    std::string keys;
    int first;
  };
  // After E (an editor that changes nothing) the file is opened again at the line it was on,
  // which only the look through the rest of it reaches.
  const Case cases[] = {
      {">", kLines - 21}, {"/499990\r", kLines - 21}, {"<>u", kLines - 22}, {">uE", kLines - 22}};
  // A letter that went astray must not start a real editor; E starts one of the test's own.
  testing::ScopedEnv noEditorsOnPath("PATH", dir.path());
  const std::string testEditor =
      testing::MakeTestEditor(dir, "edit", "", testing::EditorThen::kNothing, 0);
  testing::ScopedEnv visual("VISUAL", std::nullopt);
  testing::ScopedEnv editor("EDITOR", std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Nothing typed while the first part is looked through (a key read then would wait for
    // the opening), the keys right after it, then time for the rest.
    Session session(path, {});
    session.app.config.EditorPath = testEditor;
    session.term.msPerWait = 1;
    session.term.Add(testing::Idle{static_cast<int>(FollowedFile::kOpenLook >> 16) + 1});
    for (const Key& key : Script(c.keys)) session.term.Add(key);
    session.term.Add(testing::Idle{1000});
    const Screen seen = session.ViewToEsc();
    EXPECT_EQ(WindowRows(seen), ExpectedRows(kLines, c.first)) << ScreenDump(seen);
    EXPECT_EQ(TrimRight(RowText(seen, 24, 50, 80)),
              "             Lines: " + std::to_string(kLines));
  }
}

TEST(TextViewerTest, EmptyFileShowsNoLinesAndNothingMoves) {
  TempDir dir;
  Session session(dir.WriteFile("EMPTY.TXT", ""), Script("dunpPHQI"));
  session.ViewToEsc();
  ASSERT_EQ(session.screens.size(), 9u);
  for (const Screen& s : session.screens) {
    EXPECT_EQ(RowText(s, 24, 63, 71), "Lines: 0 ");
    EXPECT_EQ(WindowRows(s), std::vector<std::string>(22)) << ScreenDump(s);
  }
}

TEST(TextViewerTest, ReadsTheFileByTheDosTextRules) {
  // Ten blocks told apart by their first letter, so a cut in the wrong place shows.
  std::string hundred;
  for (char block = 'A'; block <= 'J'; ++block) hundred += block + std::string("123456789");
  const std::string as(60, 'a');
  const std::string bs(60, 'b');
  struct Case {
    std::string name;
    std::string bytes;
    int count;
    std::vector<std::string> rows;  // from row 3 on; the rest of the window blank
  };
  const Case cases[] = {
      // Cut at the edge with a mark, never onto the next row.
      {"a long line is cut",
       hundred + "XXXXXXXXXXXXXXXXXXXX\r\nnext\r\n",
       2,
       {hundred.substr(0, 79) + ">", "next"}},
      {"a line as wide as the window",
       hundred.substr(0, 80) + "\r\nnext\r\n",
       2,
       {hundred.substr(0, 80), "next"}},
      {"Ctrl-Z inside a line", "one\r\ntw\x1Ao\r\nthree\r\n", 2, {"one", "tw"}},
      {"Ctrl-Z at a line start", "one\r\n\x1Atwo\r\n", 1, {"one"}},
      {"CR LF at the end", "a\r\nb\r\n", 2, {"a", "b"}},
      {"CR LF CR LF at the end", "a\r\nb\r\n\r\n", 3, {"a", "b"}},
      {"no line end at the end", "a\r\nb", 2, {"a", "b"}},
      // Saved by a Unix tool: each line in its own row, not a staircase.
      {"line feeds only", as + "\n" + bs + "\n" + bs + "\n", 3, {as, bs, bs}},
      {"mixed line ends", "a\nb\r\nc\rd\n\ne", 6, {"a", "b", "c", "d", "", "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Session session(dir.WriteFile("VIEW.TXT", c.bytes), {});
    const Screen seen = session.ViewToEsc();
    std::vector<std::string> expected(22);
    for (std::size_t i = 0; i < c.rows.size(); ++i) expected[i + 1] = c.rows[i];
    EXPECT_EQ(WindowRows(seen), expected) << ScreenDump(seen);
    EXPECT_EQ(TrimRight(RowText(seen, 24, 63, 80)), "Lines: " + std::to_string(c.count));
  }
}

TEST(TextViewerTest, OnlyLowerCaseAPostsAndOnlyOnBoards) {
  // Add is offered exactly when an action is handed in.
  struct Case {
    bool withAction;
    std::string keys;  // after a PgDn
    int posts;
    int first;  // line at the top at the end: 1 when the viewer started over
  };
  const Case cases[] = {
      {true, "a", 1, 1},   {true, "A", 0, 23},  {true, "ana", 2, 1},
      {false, "a", 0, 23}, {false, "A", 0, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.withAction ? "an action" : "no action") + ", keys " + c.keys);
    TempDir dir;
    Session session(dir.WriteFile("BAR.TXT", NumberedFile(100)), Script("n" + c.keys));
    int posts = 0;
    std::function<void()> action;
    if (c.withAction) action = [&] { ++posts; };
    const Screen seen = session.ViewToEsc(action);
    EXPECT_EQ(posts, c.posts);
    EXPECT_EQ(WindowRows(seen), ExpectedRows(100, c.first)) << ScreenDump(seen);
    const std::string& help = c.withAction ? kHelpWithAdd : kHelp;
    EXPECT_EQ(TrimRight(RowText(seen, 25)), std::string(40 - help.size() / 2 - 1, ' ') + help);
  }
}

// A post goes at the end of the board: the viewer starts over on the page that shows it. A
// post given up leaves the board as it was, and the viewer starts over at the first line.
TEST(TextViewerTest, APostIsShownWhenTheViewerStartsOver) {
  struct Case {
    int lines;
    bool posted;
    int first;  // the top line after the start-over
  };
  const Case cases[] = {{30, true, 10}, {5, true, 1}, {30, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + (c.posted ? " lines, a post" : " lines, no post"));
    TempDir dir;
    const std::string board = dir.WriteFile("GARDEN.TXT", NumberedFile(c.lines));
    Session session(board, Script("na"));
    const Screen seen = session.ViewToEsc([&] {
      if (c.posted) dir.WriteFile("GARDEN.TXT", NumberedFile(c.lines) + "new post\r\n");
    });
    const int count = c.lines + (c.posted ? 1 : 0);
    std::vector<std::string> rows = ExpectedRows(count, c.first);
    if (c.posted) rows[count < 22 ? count : 21] = "new post";
    EXPECT_EQ(WindowRows(seen), rows) << ScreenDump(seen);
    EXPECT_EQ(TrimRight(RowText(seen, 24, 63, 80)), "Lines: " + std::to_string(count));
  }
}

TEST(TextViewerTest, StatusNameShortensALongNameInTheMiddle) {
  struct Case {
    std::string name;
    std::size_t room;
    std::string shown;
  };
  const std::string longFile(40, 'f');
  const Case cases[] = {
      {"/srv/bbs/LORD/DIRT.TXT", 43, "/srv/bbs/LORD/DIRT.TXT"},
      {"/srv/bbs/LORD/DIRT.TXT", 22, "/srv/bbs/LORD/DIRT.TXT"},
      // Whole directories at both ends, the file's own name whole.
      {"/srv/bbs/games/lord/nodes/node1/LORD/DIRT.TXT", 43,
       "/srv/bbs/games/lord/nodes/.../LORD/DIRT.TXT"},
      {"/srv/bbs/games/lord/nodes/node1/LORD/DIRT.TXT", 26, "/srv/bbs/.../LORD/DIRT.TXT"},
      {"/srv/bbs/games/lord/nodes/node1/LORD/DIRT.TXT", 24, "/srv/bbs/.../DIRT.TXT"},
      {"C:\\BBS\\DOORS\\LORD\\NODE7\\DIRT.TXT", 24, "C:\\BBS\\...\\DIRT.TXT"},
      // A first directory longer than the head's room is cut where the room ends.
      {"averylongdirectoryname/x/FILE.TXT", 20, "averylon.../FILE.TXT"},
      // A file name that cannot stand whole keeps its end, where its extension is.
      {"/srv/" + longFile + ".TXT", 20, "..." + longFile.substr(0, 13) + ".TXT"},
      {"averyveryverylongfilename.txt", 10, "...ame.txt"},
      {"/srv/bbs/DIRT.TXT", 3, "/sr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + std::to_string(c.room));
    EXPECT_EQ(StatusName(c.name, c.room), c.shown);
  }
  // Whatever the room: never more than it, the name whole where it fits, else a start and an
  // end of the name with "..." between them.
  for (const std::string& name : {std::string("/srv/bbs/games/lord/nodes/node1/LORD/DIRT.TXT"),
                                  "//a//b/" + longFile + "/c.d", longFile}) {
    for (std::size_t room = 0; room <= name.size() + 1; ++room) {
      SCOPED_TRACE(name + " in " + std::to_string(room));
      const std::string shown = StatusName(name, room);
      ASSERT_LE(shown.size(), room);
      if (room >= name.size()) {
        EXPECT_EQ(shown, name);
        continue;
      }
      if (room <= 3) continue;
      const std::size_t cut = shown.find("...");
      ASSERT_NE(cut, std::string::npos) << shown;
      EXPECT_EQ(name.substr(0, cut), shown.substr(0, cut));
      const std::string end = shown.substr(cut + 3);
      EXPECT_EQ(name.substr(name.size() - end.size()), end);
    }
  }
}

// A name too long for the status bar is shortened in the middle: "Lines: N" stands whole in
// its place, the key help row below is untouched, and the title stays on the first row (a name
// that ran past the screen's last cell would scroll it away). A name that reaches past column
// 50 but leaves a blank before "Lines:" stands whole.
TEST(TextViewerTest, ALongFileNameIsShortenedAndTheCountStandsWhole) {
  TempDir dir;
  const testing::WorkingDir cwd(dir.path());
  for (const std::size_t length : {43, 44, 55, 56, 80, 159, 1000}) {
    SCOPED_TRACE(length);
    // Directories of up to 99 characters, then the file: `length` characters in all.
    std::string name;
    std::size_t n = 0;
    while (name.size() + 12 < length) {
      const std::size_t part = std::min<std::size_t>(99, length - name.size() - 12);
      name += std::string(part, static_cast<char>('a' + n++ % 26)) + "/";
    }
    name += std::string(length - name.size() - 4, 'N') + ".TXT";
    ASSERT_EQ(name.size(), length);
    std::filesystem::create_directories(dir.PathOf(name.substr(0, name.rfind('/') + 1)));
    testing::WriteBytes(dir.PathOf(name), NumberedFile(5));
    Session session(name, {});
    const Screen seen = session.ViewToEsc();
    EXPECT_EQ(FindOnRow(seen, 1, kTitle), 40 - static_cast<int>(kTitle.size()) / 2)
        << ScreenDump(seen);
    EXPECT_EQ(RowText(seen, 24, 62, 80), " Lines: 5          ") << ScreenDump(seen);
    const std::string shown = TrimRight(RowText(seen, 24, 1, 61));
    const std::string hostName = host::ShownPath(name);
    if (length <= 55) {
      EXPECT_EQ(shown, "File: " + hostName);
    } else {
      // The first directory's start, the cut, and the separator and the file's name whole.
      const std::string file = hostName.substr(hostName.find_last_of("/\\"));
      EXPECT_EQ(shown.size(), 61u);
      EXPECT_EQ(shown.substr(0, 8), "File: " + name.substr(0, 2));
      EXPECT_NE(shown.find("..."), std::string::npos) << shown;
      EXPECT_EQ(shown.substr(shown.size() - file.size()), file);
    }
    // The bar keeps its colours, the count field its own.
    EXPECT_TRUE(RowHasAttr(seen, 24, 1, 6, Attr(14, 1)));
    EXPECT_EQ(TrimRight(RowText(seen, 25)), std::string(40 - kHelp.size() / 2 - 1, ' ') + kHelp);
    EXPECT_TRUE(RowHasAttr(seen, 25, 1, 10, kBarAttr));
    EXPECT_EQ(TrimRight(RowText(seen, 3)), "line 1");
  }
}

// A game path written with backslashes names the same file; the bar shows it with the host's
// separator, and bytes the console would act on do not move the cursor or ring the bell.
TEST(TextViewerTest, TheStatusBarShowsTheNameAsTheHostWritesIt) {
  TempDir dir;
  dir.WriteFile("G1/MAIL0.DAT", NumberedFile(2));
  std::string dosName = dir.path() + "/G1\\MAIL0.DAT";
  for (char& c : dosName)
    if (c == '/') c = '\\';
  Session session(dosName, {});
  const Screen seen = session.ViewToEsc();
  EXPECT_EQ(FindOnRow(seen, 24, "File: " + host::ShownPath(dir.path() + "/G1/MAIL0.DAT")), 1)
      << ScreenDump(seen);
  EXPECT_EQ(TrimRight(RowText(seen, 3)), "line 1");
}

TEST(TextViewerTest, ControlBytesInTheNameNeitherMoveTheCursorNorRing) {
  TempDir dir;
  std::string odd;
  try {
    odd = dir.WriteFile(std::string("a\x07"
                                    "b\nc\rd\be"),
                        NumberedFile(2));
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "no name here holds control bytes";
  }
  Session oddSession(odd, {});
  const Screen oddSeen = oddSession.ViewToEsc();
  EXPECT_EQ(FindOnRow(oddSeen, 24, "File: " + dir.path() + "/a?b?c?d?e"), 1) << ScreenDump(oddSeen);
  EXPECT_EQ(oddSession.term.bells, 0);
}

TEST(TextViewerTest, ColourCarriesOverFromLineToLineInWritingOrder) {
  std::vector<std::string> lines = {"one", "`$yellow", "plain"};
  for (int i = 4; i <= 22; ++i) lines.push_back(LineText(i));
  lines.push_back("`4red");
  TempDir dir;
  Session session(dir.WriteFile("LOGNOW.TXT", CrLfText(lines)), Script("du"));
  session.ViewToEsc();
  ASSERT_EQ(session.screens.size(), 3u);
  const Screen& start = session.screens[0];
  EXPECT_TRUE(RowHasAttr(start, 2, 1, 3, kTextAttr));
  EXPECT_TRUE(RowHasAttr(start, 3, 1, 6, Attr(14, 0)));
  EXPECT_TRUE(RowHasAttr(start, 4, 1, 5, Attr(14, 0))) << "plain after yellow";
  EXPECT_TRUE(RowHasAttr(start, 23, 1, 7, Attr(14, 0)));

  const Screen& down = session.screens[1];
  EXPECT_EQ(TrimRight(RowText(down, 23)), "red");
  EXPECT_TRUE(RowHasAttr(down, 23, 1, 3, Attr(4, 0)));

  // Line 1 is written last now, so it takes the red left by line 23.
  const Screen& up = session.screens[2];
  EXPECT_EQ(TrimRight(RowText(up, 2)), "one");
  EXPECT_TRUE(RowHasAttr(up, 2, 1, 3, Attr(4, 0))) << ScreenDump(up);
  EXPECT_TRUE(RowHasAttr(up, 3, 1, 6, Attr(14, 0)));
}

TEST(TextViewerTest, BarsHaveTheirColoursAndEscLeavesABlackScreen) {
  TempDir dir;
  const std::string path = dir.WriteFile("DIRT.TXT", NumberedFile(30));
  Session session(path, {});
  const Screen seen = session.ViewToEsc();

  const int titleAt = 40 - static_cast<int>(kTitle.size()) / 2;
  EXPECT_EQ(FindOnRow(seen, 1, kTitle), titleAt);
  EXPECT_TRUE(RowHasAttr(seen, 1, 1, titleAt - 1, kBarAttr));
  EXPECT_TRUE(RowHasAttr(seen, 1, titleAt, titleAt + 19, Attr(15, 1)));
  EXPECT_TRUE(RowHasAttr(seen, 1, titleAt + 20, 80, kBarAttr));

  const int fileEnd = 6 + static_cast<int>(path.size());
  ASSERT_LT(fileEnd, 50);
  EXPECT_EQ(RowText(seen, 24, 1, fileEnd), "File: " + host::ShownPath(path));
  EXPECT_TRUE(RowHasAttr(seen, 24, 1, fileEnd, Attr(14, 1)));
  EXPECT_TRUE(RowHasAttr(seen, 24, fileEnd + 1, 49, kBarAttr));
  EXPECT_TRUE(RowHasAttr(seen, 24, 50, 71, Attr(14, 1)));  // field and "30"
  EXPECT_TRUE(RowHasAttr(seen, 24, 72, 80, kBarAttr));

  const int helpAt = 40 - static_cast<int>(kHelp.size()) / 2;
  const int helpEnd = helpAt + static_cast<int>(kHelp.size()) - 1;
  EXPECT_EQ(FindOnRow(seen, 25, kHelp), helpAt);
  EXPECT_TRUE(RowHasAttr(seen, 25, 1, helpAt - 1, kBarAttr));
  EXPECT_TRUE(RowHasAttr(seen, 25, helpAt, helpEnd, Attr(15, 1)));
  EXPECT_TRUE(RowHasAttr(seen, 25, helpEnd + 1, 80, kBarAttr));
  for (int y = 2; y <= 23; ++y) EXPECT_TRUE(RowHasAttr(seen, y, 1, 80, kTextAttr)) << y;

  const ui::Kit& kit = session.app.kit;
  for (int y = 1; y <= 25; ++y) {
    EXPECT_EQ(TrimRight(RowText(kit.screen, y)), "") << y;
    EXPECT_TRUE(RowHasAttr(kit.screen, y, 1, 80, kTextAttr)) << y;
  }
  EXPECT_EQ(kit.console.WindowLeft(), 1);
  EXPECT_EQ(kit.console.WindowTop(), 1);
  EXPECT_EQ(kit.console.WindowRight(), 80);
  EXPECT_EQ(kit.console.WindowBottom(), 25);
  EXPECT_EQ(kit.console.TextAttr(), kTextAttr);
}

// A name that is no file to show (missing, a directory, a pipe, a device) returns at once on a
// clean screen: no key is read, nothing blocks.
TEST(TextViewerTest, NoFileToShowReturnsAtOnceOnACleanScreen) {
  TempDir dir;
  dir.MakeDir("BOARDS");
  std::vector<std::string> names{"NOSUCH.TXT", "BOARDS", "BOARDS/"};
  for (const testing::UnusualFile& unusual : testing::UnusualFiles()) {
    names.push_back("UNUSUAL" + std::to_string(names.size()) + ".TXT");
    ASSERT_TRUE(unusual.make(dir.PathOf(names.back()))) << unusual.what;
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ScriptedTerminal term;  // no keys: a key read would throw
    testing::ViewerStage app(term);
    app.kit.WriteAt(10, 10, 15, 4, "left over");
    app.ViewFile = dir.PathOf(name);
    app.View();
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(TrimRight(RowText(app.kit.screen, y)), "") << y;
    EXPECT_EQ(app.kit.console.WindowBottom(), 25);
  }
}

// A board deleted, or replaced by a directory, while it is shown and Add is pressed: the
// viewer starting over finds no file and returns, as when the file is missing.
TEST(TextViewerTest, ABoardGoneAfterAddEndsTheViewer) {
  for (const bool byDirectory : {false, true}) {
    SCOPED_TRACE(byDirectory ? "replaced by a directory" : "deleted");
    const std::string keptName = testing::WhyHeldFilesKeepTheirName();
    if (byDirectory && !keptName.empty()) GTEST_SKIP() << keptName;
    TempDir dir;
    const std::string board = dir.WriteFile("BAR.TXT", NumberedFile(3));
    Session session(board, {Key{'a', 0}});
    session.term.beforeKey = [&](std::size_t, const Screen& s) { session.screens.push_back(s); };
    session.app.View([&] {
      std::filesystem::remove(board);
      if (byDirectory) std::filesystem::create_directory(board);
    });
    EXPECT_EQ(session.term.KeysLeft(), 0u);
    EXPECT_EQ(session.screens.size(), 1u);  // no key read after the Add
    EXPECT_EQ(session.app.kit.console.WindowTop(), 1);
    EXPECT_EQ(session.app.kit.console.WindowBottom(), 25);
  }
}

// A file that cannot be read is told, by name and reason, and the viewer is left: the session
// goes on with the screen it came from.
TEST(TextViewerTest, ReadErrorOnAFileThatIsThereIsToldAndTheViewerLeft) {
  TempDir dir;
  const std::string why = testing::MakeFileThatFailsToRead(dir.PathOf("MEM.TXT"));
  if (!why.empty()) GTEST_SKIP() << why;
  Session session(dir.PathOf("MEM.TXT"), {testing::kEnter});
  std::string said;
  session.term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 0) said = RowText(s, 12);
  };
  EXPECT_NO_THROW(session.app.View());
  EXPECT_EQ(session.term.KeysLeft(), 0u);
  EXPECT_NE(said.find(" " + host::ShownPath(dir.PathOf("MEM.TXT")) + ": read error. Press a key! "),
            std::string::npos)
      << said;
}

// --- Search -----------------------------------------------------------------------------

constexpr std::uint8_t kMarkAttr = Attr(0, 7);

// '/', the text, Enter.
std::vector<Key> SearchKeys(std::string_view text) {
  std::vector<Key> keys = {Key{'/', 0}};
  for (const Key& k : testing::Keys(text)) keys.push_back(k);
  keys.push_back(testing::kEnter);
  return keys;
}

std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Forty numbered lines with a name on three of them, once in capitals and once cut up by
// colour codes.
std::vector<std::string> NamedLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back(LineText(i));
  lines[4] = "`2Ashe `0flirted with `!Mossfoot";
  lines[11] = "MOSSFOOT won a fight";
  lines[24] = "mo`3ss`4foot in codes";
  return lines;
}

struct Marked {
  int row;     // 0: nothing marked on the screen
  int column;  // of the first marked cell
  int length;
};

// The marked cells of the text window: where the one run of them is.
Marked MarkedRun(const Screen& s) {
  Marked m{0, 0, 0};
  for (int y = 2; y <= 23; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (s.At(x, y).attr != kMarkAttr) continue;
      if (m.row == 0) m = {y, x, 0};
      if (y == m.row) ++m.length;
    }
  }
  return m;
}

TEST(TextViewerTest, SearchFindsForwardBackAndRoundTheEnds) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int first;  // top line afterwards
    Marked marked;
    std::string status;  // what row 24 starts with
    int bells;
  };
  const std::string file = "File: ";
  const std::string wrappedTop = "Search went on from the first line";
  const std::string wrappedEnd = "Search went on from the last line";
  const Case cases[] = {
      {"forward from the line after the top", SearchKeys("mossfoot"), 5, {2, 19, 8}, file, 0},
      {"any case", SearchKeys("MossFOOT"), 5, {2, 19, 8}, file, 0},
      {"next", Join({SearchKeys("mossfoot"), testing::Keys("n")}), 12, {2, 1, 8}, file, 0},
      // Line 25 is on the last page, whose top is line 19.
      {"inside colour codes",
       Join({SearchKeys("mossfoot"), testing::Keys("nn")}),
       19,
       {8, 1, 8},
       file,
       0},
      {"next round the end",
       Join({SearchKeys("mossfoot"), testing::Keys("nnn")}),
       5,
       {2, 19, 8},
       wrappedTop,
       0},
      {"previous", Join({SearchKeys("mossfoot"), testing::Keys("nN")}), 5, {2, 19, 8}, file, 0},
      {"previous round the start",
       Join({SearchKeys("mossfoot"), testing::Keys("N")}),
       19,
       {8, 1, 8},
       wrappedEnd,
       0},
      {"from the last page", Join({Script(">"), SearchKeys("mossfoot")}), 19, {8, 1, 8}, file, 0},
      {"Enter alone looks for the last text again",
       Join({SearchKeys("mossfoot"), SearchKeys("")}),
       12,
       {2, 1, 8},
       file,
       0},
      {"next from the top line once the match has left the page",
       Join({SearchKeys("mossfoot"), Script("dddddddd"), testing::Keys("n")}),
       19,
       {8, 1, 8},
       file,
       0},
      {"previous from the top line once the match has left the page",
       Join({SearchKeys("mossfoot"), testing::Keys("nn"), Script("p"), testing::Keys("N")}),
       19,
       {8, 1, 8},
       wrappedEnd,
       0},
      {"not found", SearchKeys("seth"), 1, {0, 0, 0}, "Not found: seth", 1},
      {"the note goes at the next key",
       Join({SearchKeys("seth"), Script("d")}),
       2,
       {0, 0, 0},
       file,
       1},
      {"Esc in the field", Join({Script("/moss"), {kEsc}}), 1, {0, 0, 0}, file, 0},
      {"n and N before any search", testing::Keys("nN"), 1, {0, 0, 0}, file, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Session session(dir.WriteFile("LOGNOW.TXT", CrLfText(NamedLines())), c.keys);
    const Screen seen = session.ViewToEsc();
    const Marked m = MarkedRun(seen);
    EXPECT_EQ(m.row, c.marked.row) << ScreenDump(seen);
    EXPECT_EQ(m.column, c.marked.column);
    EXPECT_EQ(m.length, c.marked.length);
    EXPECT_EQ(RowText(seen, 24, 1, static_cast<int>(c.status.size())), c.status);
    EXPECT_EQ(session.term.bells, c.bells);
    // The page from the top line: its first row holds that line as it shows.
    const std::string top = render::StripColourCodes(NamedLines()[c.first - 1]);
    EXPECT_EQ(TrimRight(RowText(seen, 2)), top) << ScreenDump(seen);
  }
}

// A line wider than the window is cut at its edge with a mark, never onto the next row; Left and
// Right move every row half a window sideways, Right only while a line on the page reaches past
// the right edge, so every character can be reached and no row shows two lines.
TEST(TextViewerTest, LongLinesAreCutAtTheEdgeAndScrolledSideways) {
  const std::string wide = ColumnRuler(200);
  const std::string coloured = ColumnRuler(120);
  std::vector<std::string> lines = {"short", wide, "`4" + coloured};
  for (int i = 4; i <= 30; ++i) lines.push_back(LineText(i));
  struct Case {
    std::string keys;
    std::vector<std::string> rows;  // rows 2-4: lines 1-3
  };
  const Case cases[] = {
      {"", {"short", wide.substr(0, 79) + ">", coloured.substr(0, 79) + ">"}},
      {"[", {"short", wide.substr(0, 79) + ">", coloured.substr(0, 79) + ">"}},
      {"]", {"<", "<" + wide.substr(41, 78) + ">", "<" + coloured.substr(41, 79)}},
      {"]]", {"<", "<" + wide.substr(81, 78) + ">", "<" + coloured.substr(81)}},
      {"]]]", {"<", "<" + wide.substr(121, 79), "<"}},
      // Nothing on the page goes on past the right edge: Right does nothing.
      {"]]]]", {"<", "<" + wide.substr(121, 79), "<"}},
      {"]]][", {"<", "<" + wide.substr(81, 78) + ">", "<" + coloured.substr(81)}},
      {"]]]][[[[", {"short", wide.substr(0, 79) + ">", coloured.substr(0, 79) + ">"}},
      // The lines below keep the column scrolled to, and so do the page keys.
      {"]nnpp", {"<", "<" + wide.substr(41, 78) + ">", "<" + coloured.substr(41, 79)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keys \"" + c.keys + "\"");
    TempDir dir;
    Session session(dir.WriteFile("MAIL1.DAT", CrLfText(lines)), Script(c.keys));
    const Screen seen = session.ViewToEsc();
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(TrimRight(RowText(seen, 2 + static_cast<int>(i))), c.rows[i]) << ScreenDump(seen);
    EXPECT_EQ(TrimRight(RowText(seen, 24, 63, 80)), "Lines: 30");
    // The marks are in the bars' colours, so they never read as the line's own text.
    for (int y = 2; y <= 4; ++y) {
      const std::string row = RowText(seen, y);
      if (row.front() == '<') {
        EXPECT_EQ(seen.At(1, y).attr, Attr(15, 1)) << "row " << y;
      }
      if (row.back() == '>') {
        EXPECT_EQ(seen.At(80, y).attr, Attr(15, 1)) << "row " << y;
      }
    }
  }
}

// Up and Down scroll by a row with long lines too: the rows come back as they were, and Home
// brings the first line back.
TEST(TextViewerTest, DownThenUpGivesTheSameRowsWithLongLines) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i)
    lines.push_back(i % 3 == 0 ? LineText(i) + " " + ColumnRuler(150) : LineText(i));
  for (const std::string keys : {"du", "dddduuuu", "]du", "nd<"}) {
    SCOPED_TRACE(keys);
    TempDir dir;
    Session session(dir.WriteFile("MAIL1.DAT", CrLfText(lines)), Script(keys));
    session.ViewToEsc();
    // screens[k] is the screen as key k was read; the last one as the final Esc was.
    const Screen& before = session.screens[keys == "]du" ? 1 : 0];
    const Screen& after = session.screens.back();
    for (int y = 2; y <= 23; ++y) EXPECT_EQ(RowText(after, y), RowText(before, y)) << "row " << y;
  }
}

// A match past the window's edge is scrolled to, whole and clear of the edge marks; a match
// near the start brings the view back to the first column.
TEST(TextViewerTest, ASearchShowsAMatchPastTheEdge) {
  const std::vector<std::string> lines = {
      "short start", std::string(150, 'x') + "needle" + std::string(50, 'y'), "end"};
  struct Case {
    const char* name;
    std::vector<Key> keys;
    Marked marked;
  };
  const Case cases[] = {
      {"past the right edge", SearchKeys("needle"), {4, 71, 6}},
      {"back at the start", Join({SearchKeys("needle"), SearchKeys("start")}), {3, 7, 5}},
      {"already in view", Join({Script("]]]"), SearchKeys("needle")}), {4, 31, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Session session(dir.WriteFile("MAIL1.DAT", CrLfText(lines)), c.keys);
    const Screen seen = session.ViewToEsc();
    const Marked m = MarkedRun(seen);
    EXPECT_EQ(m.row, c.marked.row) << ScreenDump(seen);
    EXPECT_EQ(m.column, c.marked.column);
    EXPECT_EQ(m.length, c.marked.length);
  }
}

TEST(TextViewerTest, ACodeInsideAMatchStillColoursWhatFollows) {
  TempDir dir;
  Session session(dir.WriteFile("LOGNOW.TXT", CrLfText(NamedLines())),
                  Join({SearchKeys("mossfoot"), testing::Keys("nn")}));
  const Screen seen = session.ViewToEsc();
  ASSERT_EQ(TrimRight(RowText(seen, 8)), "mossfoot in codes");
  EXPECT_TRUE(RowHasAttr(seen, 8, 1, 8, kMarkAttr));
  EXPECT_TRUE(RowHasAttr(seen, 8, 9, 17, Attr(4, 0)));
  // The lines written after it take the colour its codes left, as ever.
  EXPECT_TRUE(RowHasAttr(seen, 9, 1, 7, Attr(4, 0)));
}

TEST(TextViewerTest, TheLastSearchTextIsKeptForTheNextFile) {
  TempDir dir;
  std::vector<std::string> other;
  for (int i = 1; i <= 30; ++i) other.push_back(i == 7 ? "Mossfoot again" : LineText(i));
  ScriptedTerminal term(Join({SearchKeys("mossfoot"), {kEsc}, testing::Keys("n"), {kEsc}}));
  testing::ViewerStage app(term);
  Screen second;
  term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 12) second = s;
  };
  app.ViewFile = dir.WriteFile("LOGNOW.TXT", CrLfText(NamedLines()));
  app.View();
  EXPECT_EQ(app.memory.search, "mossfoot");
  app.ViewFile = dir.WriteFile("DIRT.TXT", CrLfText(other));
  app.View();
  EXPECT_EQ(term.KeysLeft(), 0u);
  EXPECT_EQ(TrimRight(RowText(second, 2)), "Mossfoot again") << ScreenDump(second);
  EXPECT_TRUE(RowHasAttr(second, 2, 1, 8, kMarkAttr));
}

// A search text of any bytes is looked for as it is and shown as glyphs: its bytes go into the
// screen's cells as they are, where the terminal draws each as a character.
TEST(TextViewerTest, ASearchTextOfAnyBytesIsTextAndShowsAsGlyphs) {
  std::string hostile;
  for (int i = 0; i < 255; ++i) hostile += static_cast<char>(i % 2 ? '`' : 1 + i % 31);
  std::vector<std::string> lines = NamedLines();
  lines[29] = "a\x1b[2Jb";
  TempDir dir;
  {
    Session session(dir.WriteFile("LOGNOW.TXT", CrLfText(lines)), testing::Keys("n"));
    session.app.memory.search = hostile;
    const Screen seen = session.ViewToEsc();
    EXPECT_EQ(session.term.bells, 1);
    const std::string note = "Not found: " + hostile;
    EXPECT_EQ(RowText(seen, 24), note.substr(0, 80));
    EXPECT_EQ(session.app.memory.search, hostile);
  }
  {
    Session session(dir.PathOf("LOGNOW.TXT"), testing::Keys("n"));
    session.app.memory.search = "\x1b[2j";
    const Screen seen = session.ViewToEsc();
    EXPECT_EQ(RowText(seen, 2 + 30 - 19, 1, 6), "a\x1b[2Jb");
    EXPECT_TRUE(RowHasAttr(seen, 2 + 30 - 19, 2, 5, kMarkAttr)) << ScreenDump(seen);
  }
}

TEST(TextViewerTest, F1ShowsEveryKeyAndAnyKeyTakesItAway) {
  for (const bool board : {false, true}) {
    SCOPED_TRACE(board ? "a board" : "not a board");
    TempDir dir;
    Session session(dir.WriteFile("BAR.TXT", NumberedFile(30)), {testing::F(1), Key{'x', 0}});
    std::function<void()> add;
    if (board) add = [] {};
    session.ViewToEsc(add);
    ASSERT_EQ(session.screens.size(), 3u);
    const Screen& before = session.screens[0];
    const Screen& help = session.screens[1];
    std::string shown;
    for (int y = 1; y <= 25; ++y) shown += RowText(help, y) + "\n";
    for (const char* key :
         {"Keys of the viewer", "\x18 \x19", "PgUp PgDn", "Home", "End", "k j", "b Space", "g G",
          "\x1b \x1a", "/", "n N", "E ", "F1", "Ctrl-L", "Esc q"}) {
      EXPECT_NE(shown.find(key), std::string::npos) << key << "\n" << ScreenDump(help);
    }
    EXPECT_EQ(shown.find("add a post") != std::string::npos, board);
    // The key help of row 25 stays as it is.
    EXPECT_EQ(RowText(help, 25), RowText(before, 25));
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(RowText(session.screens[2], y), RowText(before, y));
  }
}

// At 80 columns the key help row names the keys it always has; a wider row also names / and
// F1, as long as the whole text fits. Every key of the table has its line in the F1 window.
TEST(TextViewerTest, KeyHelpNamesSearchAndHelpWhereTheRowIsWider) {
  struct Case {
    bool board;
    int width;
    std::string text;
  };
  const Case cases[] = {
      {false, 80, kHelp},
      {true, 80, kHelpWithAdd},
      {false, 81, "< \x18, \x19, PgUp, PgDn, / Search, <E>dit, F1 Help, ESC >"},
      {true, 132, "< \x18, \x19, PgUp, PgDn, / Search, <E>dit, <A>dd, F1 Help, ESC >"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.board ? " columns, a board" : " columns"));
    const ui::KeyTable<ViewerCommand> keys = ViewerKeys(c.board);
    EXPECT_EQ(ui::KeyHelpText(keys, c.width), c.text);
    for (const ui::KeyRow<ViewerCommand>& row : keys) EXPECT_FALSE(row.helpKeys.empty());
  }
  // A row too narrow for the wide words keeps the others.
  ui::KeyTable<ViewerCommand> keys = ViewerKeys(false);
  keys.push_back(ui::WhenWide<ViewerCommand>(
      {{CharKey('Z')}, ViewerCommand::kHelp, "Z", "for the test", std::string(60, 'z')}));
  EXPECT_EQ(ui::KeyHelpText(keys, 100), kHelp);
  EXPECT_EQ(ui::KeyHelpText(keys, 132).size(), 114u);
}

// In a window of 132 x 50 the viewer's key help names / and F1, and a name too long for the
// wider status bar is shortened to the room it has there, "Lines: N" whole before the edge.
TEST(TextViewerTest, AWideWindowNamesSearchAndHelpAndGivesTheNameMoreRoom) {
  class WideTerminal : public ScriptedTerminal {
   public:
    using ScriptedTerminal::ScriptedTerminal;
    ScreenSize WindowSize() override { return {132, 50}; }
  };
  TempDir dir;
  const testing::WorkingDir cwd(dir.path());
  const std::string name = std::string(150, 'd') + "/DIRT.TXT";
  std::filesystem::create_directories(dir.PathOf(std::string(150, 'd')));
  testing::WriteBytes(dir.PathOf(name), NumberedFile(5));
  WideTerminal term(std::vector<Key>{});
  term.Add(kEsc);
  Screen atEsc;
  term.beforeKey = [&](std::size_t, const Screen& s) { atEsc = s; };
  testing::ViewerStage app(term);
  app.ViewFile = name;
  app.View();
  ASSERT_EQ(atEsc.Size(), (ScreenSize{132, 50})) << ScreenDump(atEsc);
  const std::string help = "< \x18, \x19, PgUp, PgDn, / Search, <E>dit, F1 Help, ESC >";
  EXPECT_EQ(RowText(atEsc, 50, 1, 132).find(help), 65 - help.size() / 2)
      << RowText(atEsc, 50, 1, 132);
  // The label stands at column 115 (the field's 20 columns end 30 before the edge); the name
  // fills the room before it but one blank.
  const std::string status = RowText(atEsc, 49, 1, 132);
  EXPECT_EQ(status.substr(113), " Lines: 5" + std::string(10, ' ')) << status;
  EXPECT_EQ(status.substr(0, 113),
            "File: " + std::string(95, 'd') + "..." + host::kPathSeparator + "DIRT.TXT");
}

// q leaves as Esc does, from the first start and after the editor started the viewer over;
// Q stays the page key it always was. The search field takes the pagers' letters as text.
TEST(TextViewerTest, QLeavesAndTheSearchFieldTakesThePagersLettersAsText) {
  TempDir dir;
  const std::string file = dir.WriteFile("LOG.TXT", NumberedFile(100));
  const std::string editor =
      testing::MakeTestEditor(dir, "edit", "", testing::EditorThen::kNothing, 0);
  struct Case {
    std::string keys;
    std::size_t left;  // keys not read when the viewer returned
  };
  const Case cases[] = {{"q", 1}, {"Qq", 1}, {"neq", 1}, {"Q", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScriptedTerminal term(Script(c.keys));
    term.Add(kEsc);
    testing::ViewerStage app(term);
    app.config.EditorPath = editor;
    app.ViewFile = file;
    app.View();
    EXPECT_EQ(term.KeysLeft(), c.left);
    // Left as after Esc: the whole screen cleared.
    for (int y = 1; y <= 25; ++y) {
      EXPECT_EQ(TrimRight(RowText(app.kit.screen, y)), "") << y;
      EXPECT_TRUE(RowHasAttr(app.kit.screen, y, 1, 80, kTextAttr)) << y;
    }
  }
  Session session(file, Script("/jk bgGq\r"));
  const Screen seen = session.ViewToEsc();
  EXPECT_EQ(session.app.memory.search, "jk bgGq");
  EXPECT_EQ(WindowRows(seen), ExpectedRows(100, 1)) << ScreenDump(seen);
}

// The key help row and the F1 window are made from the viewer's table: a row added to it is
// named in both and works, and a letter's row is not pressed by the extended key whose scan
// code has the letter's number (K is 75, Left's scan code).
TEST(TextViewerTest, ARowAddedToTheKeyTableIsNamedInBothHelpsAndWorks) {
  for (const bool board : {false, true}) {
    SCOPED_TRACE(board ? "a board" : "not a board");
    TempDir dir;
    Session session(dir.WriteFile("BAR.TXT", NumberedFile(30)),
                    {testing::F(1), Key{'x', 0}, testing::kLeft, Key{'K', 0}, Key{'K', 0}});
    ui::KeyTable<ViewerCommand> keys = ViewerKeys(board);
    keys.insert(
        keys.begin() + 2,
        {{CharKey('K')}, ViewerCommand::kLineDown, "K", "one line down, for the test", "K"});
    session.app.keys = keys;
    std::function<void()> add;
    if (board) add = [] {};
    const Screen atEsc = session.ViewToEsc(add);
    ASSERT_EQ(session.screens.size(), 6u);
    const std::string help = board ? "< \x18, \x19, K, PgUp, PgDn, <E>dit, <A>dd, ESC >"
                                   : "< \x18, \x19, K, PgUp, PgDn, <E>dit, ESC >";
    EXPECT_EQ(TrimRight(RowText(session.screens[0], 25)),
              std::string(static_cast<std::size_t>(40 - help.size() / 2 - 1), ' ') + help);
    const Screen& window = session.screens[1];
    int row = 0;
    for (int y = 1; y <= 25; ++y)
      if (FindOnRow(window, y, "one line down, for the test") != 0) row = y;
    ASSERT_NE(row, 0) << ScreenDump(window);
    // Its line comes after the arrows' and before the page keys'.
    EXPECT_NE(FindOnRow(window, row - 1, "one line up or down"), 0) << ScreenDump(window);
    EXPECT_NE(FindOnRow(window, row + 1, "one page up or down"), 0) << ScreenDump(window);
    EXPECT_EQ(FindOnRow(window, row, "K"), FindOnRow(window, row - 1, "\x18 \x19"));
    // Left does nothing; each K is one line down.
    EXPECT_EQ(WindowRows(session.screens[3]), ExpectedRows(30, 1));
    EXPECT_EQ(WindowRows(atEsc), ExpectedRows(30, 3)) << ScreenDump(atEsc);
  }
}

// --- Following the file -----------------------------------------------------------------

// Rows 2-23 with `lines` shown from line `first`, as the viewer draws a page.
std::vector<std::string> PageOf(const std::vector<std::string>& lines, int first) {
  std::vector<std::string> rows(22);
  const int n = static_cast<int>(lines.size());
  if (n < 22) {
    for (int k = 0; k < n; ++k) rows[k + 1] = lines[k];
  } else {
    for (int k = 0; k < 22; ++k) rows[k] = lines[first - 1 + k];
  }
  return rows;
}

std::vector<std::string> Numbered(int n, const std::string& word = "line") {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back(word + " " + std::to_string(i));
  return lines;
}

void AppendBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// The file changes while the sysop presses nothing for a second.
TEST(TextViewerTest, FollowsTheFileWhileNoKeyComes) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    int lines;
    std::string keys;
    std::function<void(const TempDir&, const std::string&)> change;
    std::vector<std::string> after;  // the lines of the file afterwards
    int first;
  };
  const auto append = [](int from, int to) {
    return [from, to](const TempDir&, const std::string& path) {
      std::vector<std::string> more;
      for (int i = from; i <= to; ++i) more.push_back(LineText(i));
      AppendBytes(path, CrLfText(more));
    };
  };
  const auto rewrite = [](std::vector<std::string> lines) {
    return [lines](const TempDir& dir, const std::string& path) {
      dir.WriteFile("NEW.TXT", CrLfText(lines));
      fs::rename(dir.PathOf("NEW.TXT"), path);
    };
  };
  const Case cases[] = {
      {"appended, at the end: the new lines come in", 30, ">", append(31, 33), Numbered(33), 12},
      {"appended, at the top: the top line stays", 30, "", append(31, 33), Numbered(33), 1},
      {"appended, in the middle: the top line stays", 60, "n", append(61, 70), Numbered(70), 23},
      {"appended to a short file, which was at its end", 5, "", append(6, 40), Numbered(40), 19},
      {"appended many, at the end", 30, ">", append(31, 130), Numbered(130), 109},
      {"replaced, in the middle: the top line stays", 60, "n", rewrite(Numbered(100, "new")),
       Numbered(100, "new"), 23},
      {"replaced, at the end: at the end again", 60, ">", rewrite(Numbered(100, "new")),
       Numbered(100, "new"), 79},
      {"rewritten shorter than the top line", 60, "n",
       [](const TempDir& dir, const std::string&) {
         dir.WriteFile("LOGNOW.TXT", CrLfText(Numbered(10, "short")));
       },
       Numbered(10, "short"), 1},
      {"the last line finished", 30, ">",
       [](const TempDir&, const std::string& path) {
         // The file was written without its last line end.
         AppendBytes(path, "+more\r\nline 31\r\n");
       },
       [] {
         std::vector<std::string> l = Numbered(31);
         l[29] += "+more";
         return l;
       }(),
       10},
  };
  // The rows "replaced" rename a new file over the one shown.
  const std::string keptName = testing::WhyHeldFilesKeepTheirName();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!keptName.empty() && std::string(c.name).starts_with("replaced")) continue;
    TempDir dir;
    std::string text = CrLfText(Numbered(c.lines));
    if (std::string(c.name) == "the last line finished") text.resize(text.size() - 2);
    const std::string path = dir.WriteFile("LOGNOW.TXT", text);
    std::vector<Key> keys = Script(c.keys);
    const std::size_t idle = keys.size();
    Session session(path, keys);
    session.term.Add(testing::Idle{1000});
    const std::size_t escIndex = session.term.KeysLeft();
    session.term.Add(kEsc);
    Screen atEsc;
    session.term.beforeKey = [&](std::size_t i, const Screen& s) {
      if (i == idle) c.change(dir, path);
      if (i == escIndex) atEsc = s;
    };
    session.app.View();
    EXPECT_EQ(session.term.KeysLeft(), 0u);
    EXPECT_EQ(WindowRows(atEsc), PageOf(c.after, c.first)) << ScreenDump(atEsc);
    EXPECT_EQ(TrimRight(RowText(atEsc, 24, 63, 80)), "Lines: " + std::to_string(c.after.size()));
  }
  if (!keptName.empty()) GTEST_SKIP() << "replaced: " << keptName;
}

// Keys keep coming: the file is not looked at until a second goes by without one.
TEST(TextViewerTest, NothingIsLookedAtWhileKeysCome) {
  TempDir dir;
  const std::string path = dir.WriteFile("LOGNOW.TXT", NumberedFile(60));
  Session session(path, Script("ddd"));
  session.term.Add(testing::Idle{999});
  session.term.Add(testing::kDown);
  session.term.Add(testing::Idle{1000});
  session.term.beforeKey = [&](std::size_t i, const Screen& s) {
    if (i == 0) AppendBytes(path, CrLfText({"line 61"}));
    session.screens.push_back(s);
  };
  session.term.Add(kEsc);
  session.app.View();
  ASSERT_EQ(session.screens.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(TrimRight(RowText(session.screens[i], 24, 63, 80)), "Lines: 60") << i;
  }
  EXPECT_EQ(TrimRight(RowText(session.screens[6], 24, 63, 80)), "Lines: 61");
  // Every wait for a key lasts a second, the time between two looks.
  for (int w : session.term.waits) EXPECT_EQ(w, 1000);
}

TEST(TextViewerTest, AFileRemovedWhileShownEndsTheViewer) {
  const std::string keptName = testing::WhyHeldFilesKeepTheirName();
  if (!keptName.empty()) GTEST_SKIP() << keptName;
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory in its place" : "removed");
    TempDir dir;
    const std::string path = dir.WriteFile("LOGNOW.TXT", NumberedFile(30));
    ScriptedTerminal term;
    term.Add(testing::kDown);
    term.Add(testing::Idle{1000});
    term.Add(kEsc);
    term.beforeKey = [&](std::size_t i, const Screen&) {
      if (i != 1) return;
      std::filesystem::remove(path);
      if (directory) std::filesystem::create_directory(path);
    };
    testing::ViewerStage app(term);
    app.ViewFile = path;
    app.View();
    EXPECT_EQ(term.KeysLeft(), 1u) << "the viewer waited for a key";
    for (int y = 2; y <= 23; ++y) EXPECT_EQ(TrimRight(RowText(app.kit.screen, y)), "") << y;
    EXPECT_EQ(app.kit.console.WindowTop(), 1);
    EXPECT_EQ(app.kit.console.WindowBottom(), 25);
  }
}

// --- Big files --------------------------------------------------------------------------

// A log of some 3.5 MB: more than three pieces of a read.
std::string BigLog() {
  std::string text;
  for (int i = 1; text.size() < 3'500'000; ++i) text += LineText(i) + "\r\n";
  return text;
}

int LinesOfText(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\r'));
}

std::vector<Screen> WithProgress(const std::vector<Screen>& screens) {
  std::vector<Screen> out;
  for (const Screen& s : screens)
    if (RowText(s, 24, 1, 18) == "Reading the file: ") out.push_back(s);
  return out;
}

TEST(TextViewerTest, ASlowOpeningShowsHowFarItHasGot) {
  TempDir dir;
  const std::string log = BigLog();
  Session session(dir.WriteFile("LOGNOW.TXT", log), {});
  // Each piece of the read takes 200 ms of the script's clock.
  session.term.msPerWait = 200;
  session.term.Add(testing::Idle{5000});
  std::vector<Screen> presented;
  std::vector<std::int64_t> when;
  session.term.onPresent = [&](const Screen& s) {
    presented.push_back(s);
    when.push_back(session.term.now);
  };
  const Screen seen = session.ViewToEsc();
  std::vector<int> percents;
  for (std::size_t i = 0; i < presented.size(); ++i) {
    const std::string row = TrimRight(RowText(presented[i], 24));
    if (row.rfind("Reading the file: ", 0) != 0) continue;
    EXPECT_GE(when[i], 333) << "a third of a second first";
    const std::string tail = "% of 3 MB   (Esc stops)";
    ASSERT_EQ(row.substr(row.size() - tail.size()), tail) << row;
    percents.push_back(std::stoi(row.substr(18)));
    EXPECT_EQ(FindOnRow(presented[i], 1, kTitle), 40 - static_cast<int>(kTitle.size()) / 2);
    EXPECT_EQ(TrimRight(RowText(presented[i], 25)),
              std::string(40 - kHelp.size() / 2 - 1, ' ') + kHelp);
  }
  ASSERT_GE(percents.size(), 2u);
  for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
  EXPECT_LT(percents.back(), 100);
  EXPECT_EQ(TrimRight(RowText(seen, 24, 63, 80)), "Lines: " + std::to_string(LinesOfText(log)));
  EXPECT_EQ(WindowRows(seen), ExpectedRows(100, 1));
}

TEST(TextViewerTest, EscStopsASlowOpeningAndKeysTypedMeanwhileActAfterIt) {
  TempDir dir;
  const std::string path = dir.WriteFile("LOGNOW.TXT", BigLog());
  {
    ScriptedTerminal term({kEsc});
    testing::ViewerStage app(term);
    int counted = 0;
    term.onPresent = [&](const Screen& s) { counted += FindOnRow(s, 24, "Lines:") != 0 ? 1 : 0; };
    app.ViewFile = path;
    app.View();
    EXPECT_EQ(term.KeysLeft(), 0u);
    EXPECT_EQ(counted, 0) << "the file was shown";
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(TrimRight(RowText(app.kit.screen, y)), "") << y;
  }
  {
    Session session(path, Script("nd"));
    session.term.Add(testing::Idle{3000});
    const Screen seen = session.ViewToEsc();
    EXPECT_EQ(WindowRows(seen), ExpectedRows(100, 24)) << ScreenDump(seen);
  }
  // The last page at once, while the file's bytes are still coming in.
  {
    Session session(path, Script(">"));
    session.term.Add(testing::Idle{1000});
    const Screen seen = session.ViewToEsc();
    const int count = LinesOfText(BigLog());
    EXPECT_EQ(WindowRows(seen), ExpectedRows(count, count - 21)) << ScreenDump(seen);
  }
}

TEST(TextViewerTest, AFollowWithMuchToReadShowsItsProgressAndEscStopsIt) {
  const std::string keptName = testing::WhyHeldFilesKeepTheirName();
  if (!keptName.empty()) GTEST_SKIP() << keptName;
  TempDir dir;
  const std::string path = dir.WriteFile("LOGNOW.TXT", NumberedFile(30));
  ScriptedTerminal term;
  term.msPerWait = 400;
  term.Add(testing::Idle{1000});
  term.Add(testing::Idle{1000});
  term.Add(kEsc);
  term.beforeKey = [&](std::size_t i, const Screen&) {
    if (i == 0) {
      dir.WriteFile("NEW.TXT", BigLog());
      std::filesystem::rename(dir.PathOf("NEW.TXT"), path);
    }
  };
  std::vector<Screen> presented;
  term.onPresent = [&](const Screen& s) { presented.push_back(s); };
  testing::ViewerStage app(term);
  app.ViewFile = path;
  app.View();
  EXPECT_EQ(term.KeysLeft(), 0u);
  EXPECT_FALSE(WithProgress(presented).empty());
  // Esc left the viewer for the caller, as Esc always does.
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(TrimRight(RowText(app.kit.screen, y)), "") << y;
}

}  // namespace
}  // namespace inkpeek::viewer
