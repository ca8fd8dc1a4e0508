#include "viewer/text_viewer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/files.h"
#include "render/colour_text.h"
#include "screen/version.h"
#include "viewer/editor.h"

namespace inkpeek::viewer {

namespace {

constexpr std::int32_t kPageRows = 22;
constexpr int kTextTop = 2;
constexpr int kTextBottom = 23;
constexpr int kStatusRow = 24;
constexpr int kHelpRow = 25;
constexpr int kLinesColumn = 50;
constexpr int kLinesFieldWidth = 20;

// The viewer reads characters: an extended key is a 0 and then its scan code.
constexpr char kKeyEsc = kCharEsc;
constexpr char kLineDown = Scan::kDown;
constexpr char kLineUp = Scan::kUp;
constexpr char kPageDown = Scan::kPgDn;
constexpr char kPageUp = Scan::kPgUp;

constexpr std::string_view kHelp = "< \x18, \x19, PgUp, PgDn, <E>dit, ESC >";
constexpr std::string_view kHelpWithAdd = "< \x18, \x19, PgUp, PgDn, <E>dit, <A>dd, ESC >";

enum class Outcome { kLeave, kStartOver, kMissing };

// The lines of one start, numbered from 1 as the keys count them. The buffer holds the whole
// file, so 32-bit numbers: a daily log of several megabytes still counts right. The file is
// held once, its lines as places in it: a big log costs its size and 8 bytes a line.
struct Viewer {
  ui::Kit& kit;
  host::TextLines lines;
  std::int32_t lineCount = 0;
  std::int32_t topLine = 1;

  void WriteLine(std::int32_t number) { render::WriteColoured(kit, lines[number - 1]); }

  void DrawPage(std::int32_t first) {
    ui::Console& console = kit.console;
    console.ClearWindow();
    // The line end comes first, so a full page scrolls the blank first row out of the window.
    for (std::int32_t i = first; i <= first + kPageRows - 1 && i <= lineCount; ++i) {
      console.NewLine();
      WriteLine(i);
    }
  }

  void LineDown() {
    if (topLine + kPageRows - 1 >= lineCount) return;
    ++topLine;
    kit.console.MoveCursor(kScreenCols, kPageRows);
    kit.console.NewLine();
    WriteLine(topLine + kPageRows - 1);
  }

  void LineUp() {
    if (topLine <= 1) return;
    --topLine;
    kit.console.MoveCursor(1, 1);
    kit.console.InsertLine();
    WriteLine(topLine);
  }

  void PageDown() {
    if (topLine >= lineCount - (kPageRows - 1)) return;
    topLine = std::min(topLine + kPageRows, lineCount - (kPageRows - 1));
    DrawPage(topLine);
  }

  void PageUp() {
    if (topLine <= 1) return;
    topLine = std::max(topLine - kPageRows, std::int32_t{1});
    DrawPage(topLine);
  }
};

// The name on the status bar: with the host's separators, cut where it would run past the
// screen's last cell (the console would scroll the whole screen up), and with the bytes the
// console acts on (bell, backspace, line feed, carriage return) shown as '?'.
std::string StatusText(std::string_view file) {
  constexpr std::string_view kPrefix = "File: ";
  constexpr std::size_t kRoom = std::size_t{2 * kScreenCols - 1} - kPrefix.size();
  std::string name = host::ShownPath(file.substr(0, kRoom));
  for (char& c : name)
    if (c == 7 || c == 8 || c == 10 || c == 13) c = '?';
  return std::string(kPrefix) + name;
}

void PaintBars(ui::Kit& kit, std::string_view file, bool allowAdd, std::int32_t lineCount) {
  ui::Console& console = kit.console;
  const std::string blanks(kScreenCols, ' ');
  console.SetBackground(1);

  kit.WriteBetween(1, kScreenCols, 1, 1, 1, blanks);
  kit.WriteCentred(1, 15, 1, std::string(kProgramTitle) + " " + kProgramVersion);

  // Written at the cursor: a long name runs on into the key-help row, which covers it, and
  // the count field covers part of it.
  kit.WriteBetween(1, kScreenCols, kStatusRow, 1, 1, blanks);
  console.SetTextColour(14);
  console.MoveCursor(1, kStatusRow);
  console.WriteText(StatusText(file));
  console.MoveCursor(kLinesColumn, kStatusRow);
  const std::string label = "Lines: ";
  console.WriteText(std::string(kLinesFieldWidth - label.size(), ' ') + label);
  console.WriteText(std::to_string(lineCount));

  kit.WriteBetween(1, kScreenCols, kHelpRow, 1, 1, blanks);
  kit.WriteCentred(kHelpRow, 15, 1, allowAdd ? kHelpWithAdd : kHelp);
}

Outcome RunOnce(ui::Kit& kit, std::string_view file, std::string_view editorPath,
                const std::function<void()>& addAction) {
  ui::Console& console = kit.console;
  console.ClearWindow();
  console.SetBackground(0);
  console.SetTextColour(0);
  console.SetWindow(1, 1, kScreenCols, kScreenRows);
  // Callers check first, so this is a guard: also after an edit or a post removed the file or
  // put a directory in its place. A pipe or a device is no file to show either. A read error
  // of a file that is there ends the program.
  std::optional<host::TextLines> lines = host::TryReadTextLineIndex(file, kViewLineMax);
  if (!lines) return Outcome::kMissing;
  Viewer viewer{kit, std::move(*lines)};
  viewer.lineCount = static_cast<std::int32_t>(
      std::min<std::size_t>(viewer.lines.size(), std::numeric_limits<std::int32_t>::max()));

  const bool allowAdd = static_cast<bool>(addAction);
  PaintBars(kit, file, allowAdd, viewer.lineCount);
  // Set once per start; from here only the colour codes of the text change it.
  console.SetBackground(0);
  console.SetTextColour(7);
  console.SetWindow(1, kTextTop, kScreenCols, kTextBottom);
  viewer.topLine = 1;
  viewer.DrawPage(1);

  for (;;) {
    // Extended keys act through their second code; the zero before it falls through.
    switch (static_cast<char>(kit.ReadKeyChar())) {
      case kKeyEsc:
        return Outcome::kLeave;
      case kLineDown:
        viewer.LineDown();
        break;
      case kLineUp:
        viewer.LineUp();
        break;
      case kPageDown:
        viewer.PageDown();
        break;
      case kPageUp:
        viewer.PageUp();
        break;
      case 'E':
      case 'e':
        console.ClearWindow();
        RunEditor(kit.terminal(), editorPath, file);
        return Outcome::kStartOver;
      case 'a':
        if (!allowAdd) break;
        addAction();
        return Outcome::kStartOver;
      default:
        break;
    }
  }
}

}  // namespace

void ViewTextFile(ui::Kit& kit, std::string_view file, std::string_view editorPath,
                  const std::function<void()>& addAction) {
  Outcome outcome;
  do {
    outcome = RunOnce(kit, file, editorPath, addAction);
  } while (outcome == Outcome::kStartOver);
  if (outcome == Outcome::kMissing) return;
  ui::Console& console = kit.console;
  console.SetBackground(0);
  console.SetTextColour(7);
  console.SetWindow(1, 1, kScreenCols, kScreenRows);
  console.ClearWindow();
}

}  // namespace inkpeek::viewer
