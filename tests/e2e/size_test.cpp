// The real program in windows of other sizes than 80 x 25: the viewer fills the window, the
// screens of fixed size stand in its middle, and a storm of resizes loses no key and no place.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_support.h"
#include "e2e/pty_support.h"
#include "support/game_fixture.h"

namespace inkpeek::testing {
namespace {

struct Size {
  int cols;
  int rows;
};

constexpr int kLogLines = 300;
const std::vector<Size> kSizes = {{80, 24}, {100, 40}, {132, 50}};
// Sizes gone through one after the other without waiting for the program, the last one kept.
const std::vector<Size> kStorm = {{132, 50}, {80, 24}, {79, 23},  {100, 40},
                                  {90, 30},  {80, 24}, {140, 60}, {100, 40}};

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Line n of the log written for the test: its number, and line 3 nearly as wide as the window
// (up to 100 columns), which must stand whole on its row.
std::string LogLine(int n, int cols) {
  if (n == 3)
    return "Wide " + std::string(static_cast<std::size_t>(std::min(cols - 2, 100) - 5), 'w');
  return "Line " + std::to_string(n);
}

// Where `text` starts on the screen: column and row, or 0, 0.
std::pair<int, int> Place(const PtySession& s, const std::string& text) {
  const int row = s.FindRow(text);
  if (row == 0) return {0, 0};
  const std::u32string wanted(text.begin(), text.end());
  return {static_cast<int>(s.RowCodePoints(row).find(wanted)) + 1, row};
}

class SizeTest : public ::testing::Test {
 protected:
  // The demo with a daily log of numbered lines; `cols` sets how wide line 3 is.
  std::unique_ptr<PtySession> Start(Size size, int wideCols) {
    std::ofstream log(demo_.Path() + "/GAME/LOGNOW.TXT", std::ios::binary | std::ios::trunc);
    for (int n = 1; n <= kLogLines; ++n) log << LogLine(n, wideCols) << "\r\n";
    log.close();
    PtyOptions options;
    options.cols = size.cols;
    options.rows = size.rows;
    return StartProgram(demo_.Path(), options);
  }

  // The viewer on the log from line `top`: the title on row 1, the text from row 2 to the
  // third last, the status bar and the key help on the last two rows.
  static bool ViewerShows(const PtySession& s, int top, int wideCols) {
    const int rows = s.Rows();
    const int pageRows = rows - 3;
    const int firstTop = std::min(top, kLogLines - pageRows + 1);
    if (s.FindRow(kMenuTitle) != 1) return false;
    for (int i = 0; i < pageRows; ++i)
      if (TrimRight(s.RowText(2 + i)) != LogLine(firstTop + i, wideCols)) return false;
    const std::string status = s.RowText(rows - 1);
    return status.rfind("File: ", 0) == 0 && status.find("LOGNOW.TXT") != std::string::npos &&
           status.find("Lines: " + std::to_string(kLogLines)) != std::string::npos &&
           s.RowText(rows).find("ESC >") != std::string::npos;
  }

  static void WaitForViewer(PtySession& s, int top, int wideCols) {
    ASSERT_TRUE(s.WaitUntil([&] { return ViewerShows(s, top, wideCols); }))
        << s.Cols() << "x" << s.Rows() << ": expected the log from line " << top << "\n"
        << s.ScreenText();
  }

  ScratchDir demo_{std::string(INKPEEK_SOURCE_DIR) + "/demo"};
};

// At each size the viewer's page is the window's rows less three, and every key moves by what
// is shown; a resize storm keeps the top line and loses no key.
TEST_F(SizeTest, ViewerFillsTheWindowAndKeepsItsLineThroughResizes) {
  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    auto s = Start(size, size.cols);
    WaitForMenu(*s);
    s->SendKeys("E");
    WaitForViewer(*s, 1, size.cols);
    if (HasFatalFailure()) return;
    // The wide line stands whole on its row, in a window wider than 80 too.
    EXPECT_EQ(TrimRight(s->RowText(4)), LogLine(3, size.cols));

    const int page = size.rows - 3;
    const int lastTop = kLogLines - page + 1;
    struct Step {
      VTermKey key;
      int top;
    };
    for (const Step step : {Step{VTERM_KEY_PAGEDOWN, 1 + page}, Step{VTERM_KEY_DOWN, 2 + page},
                            Step{VTERM_KEY_PAGEUP, 2}, Step{VTERM_KEY_END, lastTop},
                            Step{VTERM_KEY_PAGEUP, lastTop - page}, Step{VTERM_KEY_HOME, 1},
                            Step{VTERM_KEY_PAGEDOWN, 1 + page}}) {
      s->SendKey(step.key);
      WaitForViewer(*s, step.top, size.cols);
      if (HasFatalFailure()) return;
    }

    // Two Downs in the middle of the storm, one of them while the window is too small.
    for (std::size_t i = 0; i < kStorm.size(); ++i) {
      s->Resize(kStorm[i].cols, kStorm[i].rows);
      if (i == 1 || i == 2) s->SendKey(VTERM_KEY_DOWN);
    }
    WaitForViewer(*s, 3 + page, size.cols);
    if (HasFatalFailure()) return;
    // The page is the new window's.
    s->SendKey(VTERM_KEY_PAGEDOWN);
    WaitForViewer(*s, 3 + page + (s->Rows() - 3), size.cols);
    if (HasFatalFailure()) return;
    s->SendKey(VTERM_KEY_ESCAPE);
    QuitFromMenu(*s);
  }
}

// A line far wider than the window is cut at the window's edge with a mark at each side it goes
// on beyond; Right and Left move half a window sideways to its end and back, the next line stays
// on its own row, and a resize keeps how far the view is scrolled.
TEST_F(SizeTest, LongLinesScrollSidewaysAtEverySize) {
  const std::string wide = ColumnRuler(300);
  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    {
      std::ofstream log(demo_.Path() + "/GAME/LOGNOW.TXT", std::ios::binary | std::ios::trunc);
      log << "First\r\n" << wide << "\r\nNext\r\n";
    }
    PtyOptions options;
    options.cols = size.cols;
    options.rows = size.rows;
    auto s = StartProgram(demo_.Path(), options);
    WaitForMenu(*s);
    s->SendKeys("E");
    const std::size_t cols = static_cast<std::size_t>(size.cols);
    // The wide line's row and the next one's (a file shorter than the window starts on row 3)
    // with `left` columns scrolled past, in `width`.
    const auto shows = [&](std::size_t left, std::size_t width) {
      std::string row = left == 0 ? wide.substr(0, width) : "<" + wide.substr(left + 1, width - 1);
      if (left + width < wide.size()) row = row.substr(0, width - 1) + ">";
      const std::string next = left == 0 ? "Next" : "<";
      return s->WaitUntil(
          [&] { return TrimRight(s->RowText(4)) == row && TrimRight(s->RowText(5)) == next; });
    };
    ASSERT_TRUE(shows(0, cols)) << s->ScreenText();
    std::size_t left = 0;
    while (left + cols < wide.size()) {
      s->SendKey(VTERM_KEY_RIGHT);
      left += cols / 2;
      ASSERT_TRUE(shows(left, cols)) << "scrolled " << left << "\n" << s->ScreenText();
    }
    // At the end Right does nothing; Left goes back step by step to the first column.
    s->SendKey(VTERM_KEY_RIGHT);
    s->SendKey(VTERM_KEY_LEFT);
    left -= cols / 2;
    ASSERT_TRUE(shows(left, cols)) << s->ScreenText();
    while (left > 0) {
      s->SendKey(VTERM_KEY_LEFT);
      left -= std::min(left, cols / 2);
      ASSERT_TRUE(shows(left, cols)) << "scrolled " << left << "\n" << s->ScreenText();
    }
    // Scrolled, then a storm of resizes: the view keeps its column at the new width.
    s->SendKey(VTERM_KEY_RIGHT);
    for (const Size step : kStorm) s->Resize(step.cols, step.rows);
    ASSERT_TRUE(shows(cols / 2, static_cast<std::size_t>(kStorm.back().cols))) << s->ScreenText();
    s->SendKey(VTERM_KEY_ESCAPE);
    QuitFromMenu(*s);
  }
}

// The main menu keeps its 80 x 25 layout in the middle of the window, one row short at 24
// rows, and the bar through a resize storm; the shaded background fills the window.
TEST_F(SizeTest, MenuStandsInTheMiddleAndKeepsItsBar) {
  auto s = Start({80, 25}, 80);
  WaitForMenu(*s);
  const std::pair<int, int> title = Place(*s, kMenuTitle);
  ASSERT_NE(title.second, 0) << s->ScreenText();
  s->SendKey(VTERM_KEY_DOWN);
  s->SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(s->WaitUntil([&] { return BarOn(*s, "View mail by player real name"); }))
      << s->ScreenText();

  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    for (const Size storm : kStorm) s->Resize(storm.cols, storm.rows);
    s->Resize(size.cols, size.rows);
    const std::pair<int, int> moved{title.first + (size.cols - 80) / 2,
                                    title.second + std::max(0, (size.rows - 25) / 2)};
    ASSERT_TRUE(s->WaitUntil([&] {
      return MenuShown(*s) && Place(*s, kMenuTitle) == moved &&
             BarOn(*s, "View mail by player real name") && s->FindRow(kQuitItem) != 0;
    })) << s->ScreenText();
    for (auto [x, y] : {std::pair{1, 1}, std::pair{size.cols, 1}, std::pair{1, size.rows}})
      EXPECT_EQ(s->CharAt(x, y), kShade) << x << "," << y;
  }
  // A key after the storm acts on the menu as it stands.
  s->SendKey(VTERM_KEY_UP);
  EXPECT_TRUE(s->WaitUntil([&] { return BarOn(*s, "View mail by player handle"); }))
      << s->ScreenText();
  QuitFromMenu(*s);
}

// The player list shows as many more names as the window has rows past 25 (as many at 24),
// pages by the names shown, and keeps its bar through a resize storm.
TEST_F(SizeTest, PlayerListGrowsWithTheWindowAndKeepsItsBar) {
  constexpr int kPlayers = 60;
  std::vector<PlayerRecord> players;
  for (int n = 1; n <= kPlayers; ++n) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    players.push_back({"Player " + number, "Real " + number});
  }
  const auto name = [](int n) {
    return std::string("Player ") + (n < 10 ? "0" : "") + std::to_string(n);
  };
  // The names on the screen, and the rows they take.
  const auto shownNames = [&](const PtySession& s) {
    int count = 0;
    for (int n = 1; n <= kPlayers; ++n) count += s.FindRow(name(n)) != 0 ? 1 : 0;
    return count;
  };
  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    WritePlayerDat(demo_.Path() + "/GAME/PLAYER.DAT", players);
    auto s = Start(size, size.cols);
    WaitForMenu(*s);
    s->SendKeys("B");
    const int shown = 15 + std::max(0, size.rows - 25);
    ASSERT_TRUE(s->WaitUntil([&] {
      return s->FindRow("Press F3 to exit!") != 0 && BarOn(*s, name(1)) && shownNames(*s) == shown;
    })) << s->ScreenText();
    s->SendKey(VTERM_KEY_PAGEDOWN);
    ASSERT_TRUE(s->WaitUntil([&] { return BarOn(*s, name(1 + shown)); })) << s->ScreenText();

    for (std::size_t i = 0; i < kStorm.size(); ++i) {
      s->Resize(kStorm[i].cols, kStorm[i].rows);
      if (i == 1 || i == 2) s->SendKey(VTERM_KEY_DOWN);
    }
    const int grownShown = 15 + std::max(0, s->Rows() - 25);
    ASSERT_TRUE(s->WaitUntil([&] {
      return BarOn(*s, name(3 + shown)) && shownNames(*s) == grownShown &&
             s->FindRow("Press F3 to exit!") == 20 + std::max(0, s->Rows() - 25) &&
             s->CharAt(s->Cols(), s->Rows()) == kShade;
    })) << s->ScreenText();
    s->SendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
    QuitFromMenu(*s);
  }
}

// The text under the highlight bar, blanks trimmed.
std::string BarText(const PtySession& s) {
  const int row = BarRow(s);
  std::string text;
  for (int x = 1; row != 0 && x <= s.Cols(); ++x) {
    const CellColours c = s.ColoursAt(x, row);
    const char32_t ch = s.CharAt(x, row);
    if (c.bg == 4 && c.fg == 15 && ch < 0x80) text += static_cast<char>(ch);
  }
  const auto begin = text.find_first_not_of(' ');
  return begin == std::string::npos ? std::string() : TrimRight(text.substr(begin));
}

// The rows inside the list box whose top-left corner is in column `x`, or 0.
int BoxRowsAt(const PtySession& s, int x) {
  int top = 0;
  for (int y = 1; y <= s.Rows(); ++y) {
    const char32_t c = s.CharAt(x, y);
    if (c == U'\u250c' && top == 0) top = y;
    if (c == U'\u2514' && top != 0) return y - top - 1;
  }
  return 0;
}

// The file lists grow with the window in its middle, as the player list does, and keep the bar
// on its file through a resize storm.
TEST_F(SizeTest, FileListsGrowWithTheWindowAndKeepTheirBar) {
  for (int n = 10; n < 70; ++n) {
    std::ofstream(demo_.Path() + "/GAME/MAIL" + std::to_string(n) + ".DAT") << "From: Test\r\n";
    std::ofstream(demo_.Path() + "/GAME/F" + std::to_string(n) + ".TXT") << "Text\r\n";
  }
  struct List {
    char letter;
    int left;  // the box's left column at 80 x 25
    int rows;  // the rows it shows at 80 x 25
    std::string note;
  };
  for (const List& list : {List{'A', 1, 10, "Select the Lord mail file"},
                           List{'I', 13, 15, "Warning! Things get hairy"}}) {
    for (const Size size : kSizes) {
      SCOPED_TRACE(std::string(1, list.letter) + " " + std::to_string(size.cols) + "x" +
                   std::to_string(size.rows));
      auto s = Start(size, size.cols);
      WaitForMenu(*s);
      s->SendKeys(std::string(1, list.letter));
      const auto shown = [&](const PtySession& p) {
        return BoxRowsAt(p, list.left + (p.Cols() - 80) / 2) ==
               list.rows + std::max(0, p.Rows() - 25);
      };
      ASSERT_TRUE(s->WaitUntil([&] {
        return s->FindRow(list.note) != 0 && BarRow(*s) != 0 && shown(*s);
      })) << s->ScreenText();
      // PgDn moves the bar by the rows shown, in the list's one column.
      const std::string first = BarText(*s);
      s->SendKey(VTERM_KEY_PAGEDOWN);
      ASSERT_TRUE(s->WaitUntil([&] { return BarText(*s) != first; })) << s->ScreenText();
      const std::string paged = BarText(*s);

      for (const Size storm : kStorm) s->Resize(storm.cols, storm.rows);
      ASSERT_TRUE(s->WaitUntil([&] { return shown(*s) && BarText(*s) == paged; }))
          << "bar on " << paged << "\n"
          << s->ScreenText();
      s->SendKey(VTERM_KEY_ESCAPE);
      QuitFromMenu(*s);
    }
  }
}

// A resize while the list's "too big" box is up: once the box is closed the list stands at the
// window's new size at once, the bar on the refused file.
TEST_F(SizeTest, FileListTakesTheNewSizeWhenTheTooBigBoxCloses) {
  std::ofstream(demo_.Path() + "/GAME/BIG.TXT") << std::string(20000, 'b');
  auto s = Start({80, 25}, 80);
  WaitForMenu(*s);
  s->SendKeys("I");
  ASSERT_TRUE(s->WaitForText("Warning! Things get hairy")) << s->ScreenText();
  s->SendKeys("BIG.TXT\r");
  ASSERT_TRUE(s->WaitForText("File is too big!")) << s->ScreenText();
  s->Resize(100, 40);
  ASSERT_TRUE(s->WaitUntil([&] { return s->Cols() == 100 && s->FindRow("File is too big!") != 0; }))
      << s->ScreenText();
  s->SendKeys("k");
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow("too big") == 0 && BoxRowsAt(*s, 13 + 10) == 15 + 15 &&
           BarText(*s).rfind("BIG.TXT", 0) == 0;
  })) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  QuitFromMenu(*s);
}

}  // namespace
}  // namespace inkpeek::testing
