#include "viewer/text_viewer.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/files.h"
#include "render/colour_row.h"
#include "render/colour_text.h"
#include "screen/keys.h"
#include "screen/shown_name.h"
#include "screen/version.h"
#include "ui/colours.h"
#include "ui/field.h"
#include "ui/notice.h"
#include "viewer/editor.h"
#include "viewer/followed_file.h"
#include "viewer/text_search.h"

namespace inkpeek::viewer {

namespace {

// The viewer fills the window: the title on the first row, the text down to the third last,
// the status bar and the key help on the last two.
constexpr int kTextTop = 2;
constexpr int kBarRows = 2;
// "Lines: N" ends its field this many columns before the right edge.
constexpr int kLinesFromRight = 30;
constexpr int kLinesFieldWidth = 20;

// How long the sysop presses nothing before the file is looked at again.
constexpr int kFollowCheckMs = 1000;
// A read that has taken this long shows how far it has got.
constexpr std::int64_t kProgressAfterMs = 333;

constexpr std::uint8_t kMarkAttr = ui::AttrOf(ui::Role::kSearchMark);
constexpr std::uint8_t kEdgeAttr = ui::AttrOf(ui::Role::kCutEdge);
constexpr int kNoteFg = ui::Fg(ui::Role::kNote);
constexpr int kBarFg = ui::Fg(ui::Role::kViewerBar);
constexpr int kBarBg = ui::Bg(ui::Role::kViewerBar);

enum class Outcome { kLeave, kStartOver, kMissing };
enum class StartAt { kTop, kEnd, kLine };

struct Result {
  Outcome outcome;
  StartAt at = StartAt::kTop;
  std::int32_t line = 1;  // kLine: the top line to start at, as far as the file now reaches
  std::size_t left = 0;   // kLine: the columns scrolled past at the left
};

std::int32_t LineCountOf(std::size_t lines) {
  return static_cast<std::int32_t>(
      std::min<std::size_t>(lines, std::numeric_limits<std::int32_t>::max()));
}

// The top line of the last page of `count` lines.
std::int32_t LastTop(std::int32_t count, std::int32_t pageRows) {
  return std::max(std::int32_t{1}, count - (pageRows - 1));
}

std::string Megabytes(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 19)) >> 20) + " MB";
}

constexpr std::string_view kFilePrefix = "File: ";

// The status bar's "File: " and the name in `room` cells: with the host's separators, its
// directories by their names, its characters as the file lists show them, shortened in the
// middle where it is longer, and with the bytes the console acts on (bell, backspace, line feed,
// carriage return) shown as '?'.
std::string StatusText(std::string_view file, std::size_t room) {
  std::string name = StatusName(ShownName(host::ShownPath(host::NamedPath(file))), room);
  for (char& c : name)
    if (c == 7 || c == 8 || c == 10 || c == 13) c = '?';
  return std::string(kFilePrefix) + name;
}

// The lines of one start, numbered from 1 as the keys count them, 32-bit: a daily log of
// gigabytes still counts right. A small file is held once, its lines as places in it; of a big
// one only a sparse index is held and its lines are read as they are shown.
class Viewer {
 public:
  Viewer(ui::Kit& kit, ui::ScreenScope& whole, std::string_view file, ViewerMemory& memory,
         const ui::KeyTable<ViewerCommand>& keys)
      : kit_(kit),
        whole_(whole),
        file_(file),
        memory_(memory),
        keys_(keys),
        held_(file, kViewLineMax) {}

  // Reads the file; false when the sysop stopped the reading with Esc.
  bool Open() {
    StartReading();
    if (!held_.Open(Between())) return false;
    lineCount_ = LineCountOf(held_.LineCount());
    return true;
  }

  void Show(StartAt at, std::int32_t line, std::size_t left) {
    ui::Console& console = kit_.console;
    PaintBars();
    // Set once per start; from here only the colour codes of the text change it.
    console.SetBackground(ui::Bg(ui::Role::kPlainText));
    console.SetTextColour(ui::Fg(ui::Role::kPlainText));
    console.SetWindow(1, kTextTop, Cols(), TextBottom());
    switch (at) {
      case StartAt::kTop:
        topLine_ = 1;
        break;
      case StartAt::kEnd:
        topLine_ = LastTop(lineCount_, PageRows());
        break;
      case StartAt::kLine:
        left_ = left;
        // A line past what a big file's first look found needs the rest of its lines; a look
        // stopped with Esc leaves the view as far as it got.
        if (line > LastTop(lineCount_, PageRows())) AllLines();
        topLine_ = std::clamp(line, std::int32_t{1}, LastTop(lineCount_, PageRows()));
        break;
    }
    DrawPage(topLine_);
    shown_ = true;
  }

  std::int32_t TopLine() const { return topLine_; }
  std::size_t Left() const { return left_; }

  // The window changed size: the whole viewer again at the new size, from the same top line
  // (or the last page's, when the page now reaches past the end).
  void Relayout() {
    ui::Console& console = kit_.console;
    const std::uint8_t colour = console.TextAttr();
    whole_.Fit(kit_.WindowSize());
    console.SetTextAttr(colour);
    PaintBars();
    console.SetTextAttr(colour);
    console.SetWindow(1, kTextTop, Cols(), TextBottom());
    topLine_ = std::min(topLine_, LastTop(lineCount_, PageRows()));
    DrawPage(topLine_);
  }

  // Keys until one ends this start; the file is looked at whenever a second goes by without
  // a key.
  template <typename OnKey>
  Result Run(OnKey onKey) {
    const ui::ResizeWatch watch(kit_);
    for (;;) {
      std::optional<Key> key;
      if (!typedAhead_.empty()) {
        key = typedAhead_.front();
        typedAhead_.pop_front();
      } else if (held_.Indexing()) {
        // A big file is looked through for the rest of its lines between keys.
        key = kit_.ReadKeyWithin(0);
        if (!key) {
          held_.IndexPiece();
          if (!held_.Indexing()) Indexed();
          continue;
        }
      } else {
        key = kit_.ReadKeyWithin(kFollowCheckMs);
      }
      if (!key) {
        if (std::optional<Result> ended = Follow()) return *ended;
        continue;
      }
      if (*key == kResizedKey) {
        Relayout();
        continue;
      }
      if (noteShown_) {
        noteShown_ = false;
        PaintStatus();
      }
      if (std::optional<Result> ended = onKey(*key)) return *ended;
    }
  }

  void LineDown() {
    if (topLine_ + PageRows() - 1 >= lineCount_) return;
    ++topLine_;
    ScrollInBottomLine();
  }

  void LineUp() {
    if (topLine_ <= 1) return;
    --topLine_;
    kit_.console.MoveCursor(1, 1);
    kit_.console.InsertLine();
    WriteLine(topLine_);
  }

  void PageDown() {
    if (topLine_ >= lineCount_ - (PageRows() - 1)) return;
    topLine_ = std::min(topLine_ + PageRows(), lineCount_ - (PageRows() - 1));
    DrawPage(topLine_);
  }

  void PageUp() {
    if (topLine_ <= 1) return;
    topLine_ = std::max(topLine_ - PageRows(), std::int32_t{1});
    DrawPage(topLine_);
  }

  void Home() {
    if (topLine_ <= 1) return;
    topLine_ = 1;
    DrawPage(topLine_);
  }

  // The end of a big file, and a search, need all its lines: the rest is looked through now,
  // with the progress on the status row and Esc to stop it. False when it was stopped.
  bool AllLines() {
    if (!held_.Indexing()) return true;
    StartReading();
    const bool all = held_.FinishIndex(Between());
    if (all) Indexed();
    if (!progressShown_.empty() && !noteShown_) PaintStatus();
    return all;
  }

  // Half a window sideways. Right goes on while a line on the page reaches past the right edge;
  // a line is cut there rather than folded, so that each row stays one line of the file and the
  // line numbers, the page keys and the scrolling of a row stay as they are for every file.
  void ScrollRight() {
    bool more = false;
    for (std::int32_t i = topLine_; i < topLine_ + PageRows() && i <= lineCount_ && !more; ++i)
      more = render::ColouredWidth(Line(i)) > left_ + static_cast<std::size_t>(Cols());
    if (!more) return;
    left_ += SideStep();
    DrawPage(topLine_);
  }

  void ScrollLeft() {
    if (left_ == 0) return;
    left_ -= std::min(left_, SideStep());
    DrawPage(topLine_);
  }

  void End() {
    if (!AllLines()) return;
    if (topLine_ >= LastTop(lineCount_, PageRows())) return;
    topLine_ = LastTop(lineCount_, PageRows());
    DrawPage(topLine_);
  }

  // The search field on the status row; Enter on it empty searches for the last text again.
  void AskSearch() {
    constexpr ui::FieldLook kLook{' ', kNoteFg, ui::Bg(ui::Role::kNote)};
    const std::string_view prompt = "Search: ";
    kit_.WriteBetween(1, Cols(), StatusRow(), kBarBg, kBarBg, std::string(Cols(), ' '));
    std::optional<ui::ResizePause> pause(kit_);
    const std::optional<std::string> text = ui::ReadField(
        kit_, 1, StatusRow(), Cols() - static_cast<int>(prompt.size()), prompt, 0, "", kLook);
    pause.reset();
    PaintStatus();
    if (!text) return;
    if (!text->empty()) memory_.search = *text;
    if (memory_.search.empty()) return;
    Search(topLine_ + 1, true);
  }

  // The next or the previous match: after (or before) the one found last while it is on the
  // page, else after (or before) the top line.
  void SearchAgain(bool forward) {
    if (memory_.search.empty()) return;
    const bool onPage = marking_ && matchLine_ >= topLine_ && matchLine_ < topLine_ + PageRows();
    const std::int32_t from = onPage ? matchLine_ : topLine_;
    Search(forward ? from + 1 : from - 1, forward);
  }

  void ShowHelp() { ui::ShowKeyWindow(kit_, " Keys of the viewer ", 12, ui::HelpLines(keys_)); }

 private:
  int Cols() const { return kit_.screen.Cols(); }
  int HelpRow() const { return kit_.screen.Rows(); }
  int StatusRow() const { return HelpRow() - 1; }
  int TextBottom() const { return HelpRow() - kBarRows; }
  std::int32_t PageRows() const { return TextBottom() - kTextTop + 1; }
  std::size_t SideStep() const { return static_cast<std::size_t>(Cols()) / 2; }

  std::string_view Line(std::int32_t number) const {
    return held_.Line(static_cast<std::size_t>(number - 1));
  }

  void WriteLine(std::int32_t number) {
    std::vector<render::ShownRange> places;
    if (marking_) places = search_->Places(Line(number));
    render::WriteColouredRow(kit_, Line(number), {left_, kMarkAttr, places, kEdgeAttr});
  }

  // The columns scrolled past so that the first match on `line` shows whole, clear of the
  // marks at the edges, where it is not so already.
  void ShowMatchOn(std::int32_t line) {
    const std::vector<render::ShownRange> places = search_->Places(Line(line));
    if (places.empty()) return;
    const render::ColumnRange match = render::ColumnsOf(Line(line), places.front());
    const std::size_t cols = static_cast<std::size_t>(Cols());
    const auto clear = [&](std::size_t left) {
      return (left == 0 || match.begin > left) && match.end < left + cols;
    };
    if (clear(left_)) return;
    // Whole steps from the left edge where one does; else the match from the second column.
    left_ = 0;
    while (!clear(left_) && left_ + SideStep() <= match.begin) left_ += SideStep();
    if (!clear(left_)) left_ = match.begin > 0 ? match.begin - 1 : 0;
  }

  void DrawPage(std::int32_t first) {
    ui::Console& console = kit_.console;
    console.ClearWindow();
    // The line end comes first, so a full page scrolls the blank first row out of the window.
    for (std::int32_t i = first; i <= first + PageRows() - 1 && i <= lineCount_; ++i) {
      console.NewLine();
      WriteLine(i);
    }
  }

  // The line that is now the page's last comes in at the bottom, the others move up a row.
  void ScrollInBottomLine() {
    kit_.console.MoveCursor(Cols(), PageRows());
    kit_.console.NewLine();
    WriteLine(topLine_ + PageRows() - 1);
  }

  // The title row and the two bars in the console's own colours; the console's window and colour
  // are as they were afterwards.
  void PaintBars(bool title = true) {
    ui::Console& console = kit_.console;
    const int x1 = console.WindowLeft(), y1 = console.WindowTop();
    const int x2 = console.WindowRight(), y2 = console.WindowBottom();
    const std::uint8_t colour = console.TextAttr();
    console.SetWindow(1, 1, Cols(), HelpRow());
    const std::string blanks(Cols(), ' ');
    console.SetBackground(kBarBg);
    if (title) {
      kit_.WriteBetween(1, Cols(), 1, kBarBg, kBarBg, blanks);
      kit_.WriteCentred(1, kBarFg, kBarBg, std::string(kProgramTitle) + " " + kProgramVersion);
    }
    // The name, then "Lines: " and the count from the field's column: the field starts
    // kLinesFromRight columns before the right edge, or after a name that reaches past that,
    // so the name is never covered.
    const std::string label = "Lines: ";
    const int linesColumn = Cols() - kLinesFromRight;
    const int labelColumn = linesColumn + kLinesFieldWidth - static_cast<int>(label.size());
    // One blank at least between the name and "Lines: ".
    const std::size_t room = static_cast<std::size_t>(labelColumn - 2) - kFilePrefix.size();
    const std::string status = StatusText(file_, room);
    kit_.WriteBetween(1, Cols(), StatusRow(), kBarBg, kBarBg, blanks);
    console.SetTextColour(kNoteFg);
    console.MoveCursor(1, StatusRow());
    console.WriteText(status);
    const int fieldColumn = std::max(linesColumn, static_cast<int>(status.size()) + 1);
    console.MoveCursor(fieldColumn, StatusRow());
    console.WriteText(std::string(static_cast<std::size_t>(labelColumn - fieldColumn), ' ') +
                      label);
    console.WriteText(std::to_string(lineCount_));
    kit_.WriteBetween(1, Cols(), HelpRow(), kBarBg, kBarBg, blanks);
    kit_.WriteCentred(HelpRow(), kBarFg, kBarBg, ui::KeyHelpText(keys_, Cols()));
    console.SetWindow(x1, y1, x2, y2);
    console.SetTextAttr(colour);
  }

  void PaintStatus() { PaintBars(false); }

  // A word on the status row in place of the file's name and count, until the next key.
  void ShowNote(std::string_view text) {
    const std::string blanks(Cols(), ' ');
    kit_.WriteBetween(1, Cols(), StatusRow(), kBarBg, kBarBg, blanks);
    kit_.WriteAt(1, StatusRow(), kNoteFg, kBarBg, text);
    noteShown_ = true;
  }

  // From line `from` on, forward or back, round the end of the file to the other end.
  void Search(std::int32_t from, bool forward) {
    if (!AllLines()) return;
    if (!search_ || searchText_ != memory_.search) {
      search_.emplace(memory_.search);
      searchText_ = memory_.search;
    }
    const LineSearch& search = *search_;
    std::optional<std::int32_t> found;
    bool wrapped = false;
    if (lineCount_ > 0) {
      from = std::clamp(from, std::int32_t{0}, lineCount_ + 1);
      // The lines up to the end of the file (or its start), then round from the other end.
      const auto look = [&](std::int32_t n, bool round) {
        if (found || !search.Matches(Line(n))) return;
        found = n;
        wrapped = round;
      };
      if (forward) {
        for (std::int32_t n = std::max(from, std::int32_t{1}); n <= lineCount_ && !found; ++n)
          look(n, false);
        for (std::int32_t n = 1; n < from && n <= lineCount_ && !found; ++n) look(n, true);
      } else {
        for (std::int32_t n = std::min(from, lineCount_); n >= 1 && !found; --n) look(n, false);
        for (std::int32_t n = lineCount_; n > from && n >= 1 && !found; --n) look(n, true);
      }
    }
    if (!found) {
      kit_.terminal().Bell();
      // The text as glyphs: whatever bytes it holds go into cells, never to the terminal as such.
      ShowNote("Not found: " + memory_.search);
      return;
    }
    matchLine_ = *found;
    marking_ = true;
    ShowMatchOn(matchLine_);
    topLine_ = std::min(matchLine_, LastTop(lineCount_, PageRows()));
    DrawPage(topLine_);
    if (wrapped)
      ShowNote(forward ? "Search went on from the first line"
                       : "Search went on from the last line");
  }

  // --- Reading and following the file ----------------------------------------------------

  // Between two pieces of a read: the keys typed meanwhile are kept for later, Esc stops the
  // read, and a read that takes a while says how far it has got.
  bool BetweenPieces(std::uint64_t done, std::uint64_t total) {
    Terminal& terminal = kit_.terminal();
    while (std::optional<Key> key = terminal.ReadKeyWithin(0)) {
      if (key->ch == kCharEsc) return false;
      typedAhead_.push_back(*key);
    }
    if (terminal.Milliseconds() - readStartMs_ >= kProgressAfterMs) {
      const int percent =
          total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 100));
      const std::string text = "Reading the file: " + std::to_string(percent) + "% of " +
                               Megabytes(total) + "   (Esc stops)";
      if (text != progressShown_) {
        if (progressShown_.empty() && !shown_) PaintBars();
        ShowNote(text);
        noteShown_ = false;
        progressShown_ = text;
        kit_.Present();
      }
    }
    return true;
  }

  void StartReading() {
    readStartMs_ = kit_.terminal().Milliseconds();
    progressShown_.clear();
  }

  FollowedFile::Between Between() {
    return [this](std::uint64_t done, std::uint64_t total) { return BetweenPieces(done, total); };
  }

  // A big file looked through to its end: its count, and the lines it now has on the page.
  void Indexed() {
    const std::int32_t oldCount = lineCount_;
    lineCount_ = LineCountOf(held_.LineCount());
    // Before the first page the page is drawn by Show, from the line it starts at.
    if (shown_ && topLine_ + PageRows() - 1 >= oldCount) DrawPage(topLine_);
    if (!noteShown_) PaintStatus();
  }

  // Once a second without a key: the file is looked at and what changed is shown. Removed:
  // the viewer starts over, finds no file and ends.
  std::optional<Result> Follow() {
    const std::int32_t oldCount = lineCount_;
    const std::int32_t oldTop = topLine_;
    const host::LineSpan oldLast =
        oldCount > 0 ? held_.PlaceOf(static_cast<std::size_t>(oldCount) - 1) : host::LineSpan{};
    StartReading();
    const FollowedFile::Change change = held_.Follow(Between());
    switch (change) {
      case FollowedFile::Change::kNone:
        return std::nullopt;
      case FollowedFile::Change::kRemoved:
        return Result{Outcome::kStartOver};
      case FollowedFile::Change::kStopped:
        return Result{Outcome::kLeave};
      case FollowedFile::Change::kGrown:
      case FollowedFile::Change::kReplaced:
        break;
    }
    lineCount_ = LineCountOf(held_.LineCount());
    // At the end the view stays at the end; elsewhere it keeps its top line.
    const bool atEnd = oldTop >= LastTop(oldCount, PageRows());
    topLine_ =
        atEnd ? LastTop(lineCount_, PageRows()) : std::min(oldTop, LastTop(lineCount_, PageRows()));
    const bool linesKept =
        change == FollowedFile::Change::kGrown &&
        (oldCount == 0 || held_.PlaceOf(static_cast<std::size_t>(oldCount) - 1) == oldLast);
    if (linesKept && topLine_ == oldTop && oldCount >= oldTop + PageRows() - 1) {
      // Only lines below the page came: the page stays as it is.
    } else if (linesKept && oldCount >= PageRows() && topLine_ > oldTop &&
               topLine_ - oldTop < PageRows()) {
      // At the end: the new lines come in at the bottom one by one.
      const std::int32_t newTop = topLine_;
      for (topLine_ = oldTop + 1; topLine_ <= newTop; ++topLine_) ScrollInBottomLine();
      topLine_ = newTop;
    } else {
      DrawPage(topLine_);
    }
    if (!noteShown_) PaintStatus();
    return std::nullopt;
  }

  ui::Kit& kit_;
  ui::ScreenScope& whole_;
  std::string_view file_;
  ViewerMemory& memory_;
  const ui::KeyTable<ViewerCommand>& keys_;
  FollowedFile held_;
  std::int32_t lineCount_ = 0;
  std::int32_t topLine_ = 1;
  std::size_t left_ = 0;  // columns of every line scrolled past at the left
  bool shown_ = false;
  std::deque<Key> typedAhead_;  // keys that came while the file was being read
  std::int64_t readStartMs_ = 0;
  std::string progressShown_;
  bool noteShown_ = false;
  // The search: the matches are marked on every line written once one has been found.
  std::optional<LineSearch> search_;
  std::string searchText_;
  bool marking_ = false;
  std::int32_t matchLine_ = 0;
};

Result RunOnce(ui::Kit& kit, ui::ScreenScope& whole, std::string_view file,
               std::string_view editorPath, ViewerMemory& memory,
               const std::function<void()>& addAction, const ui::KeyTable<ViewerCommand>& table,
               StartAt at, std::int32_t line, std::size_t left) {
  ui::Console& console = kit.console;
  // The window may have changed size while the editor or a post had it.
  whole.Fit(kit.WindowSize());
  console.ClearWindow();
  console.SetBackground(ui::Bg(ui::Role::kCleared));
  console.SetTextColour(ui::Fg(ui::Role::kCleared));
  console.SetWindow(1, 1, kit.screen.Cols(), kit.screen.Rows());
  // Callers check first, so this is a guard: also after an edit or a post removed the file or
  // put a directory in its place. A pipe or a device is no file to show either.
  if (host::KindOf(file) != host::FileKind::kRegular) return {Outcome::kMissing};

  Viewer viewer(kit, whole, file, memory, table);
  // A file that has gone or turned into something else meanwhile is missing; a read error
  // goes on to ViewTextFile, which tells it.
  try {
    if (!viewer.Open()) return {Outcome::kLeave};
  } catch (const host::IoError& e) {
    if (e.code == host::kFileNotFound) return {Outcome::kMissing};
    throw;
  }
  viewer.Show(at, line, left);

  return viewer.Run([&](Key key) -> std::optional<Result> {
    const ui::KeyRow<ViewerCommand>* row = ui::FindKey(table, key);
    if (row == nullptr) return std::nullopt;
    switch (row->command) {
      case ViewerCommand::kLineUp:
        viewer.LineUp();
        break;
      case ViewerCommand::kLineDown:
        viewer.LineDown();
        break;
      case ViewerCommand::kPageUp:
        viewer.PageUp();
        break;
      case ViewerCommand::kPageDown:
        viewer.PageDown();
        break;
      case ViewerCommand::kFirstLine:
        viewer.Home();
        break;
      case ViewerCommand::kLastPage:
        viewer.End();
        break;
      case ViewerCommand::kScrollLeft:
        viewer.ScrollLeft();
        break;
      case ViewerCommand::kScrollRight:
        viewer.ScrollRight();
        break;
      case ViewerCommand::kSearch:
        viewer.AskSearch();
        break;
      case ViewerCommand::kNextMatch:
        viewer.SearchAgain(true);
        break;
      case ViewerCommand::kPreviousMatch:
        viewer.SearchAgain(false);
        break;
      case ViewerCommand::kEdit: {
        // The file comes back where the sysop was reading, whatever the editor did to it.
        const std::int32_t top = viewer.TopLine();
        const std::size_t column = viewer.Left();
        console.ClearWindow();
        std::string problem;
        RunEditor(kit.terminal(), editorPath, file, &problem);
        if (!problem.empty()) ui::Tell(kit, problem);
        return Result{Outcome::kStartOver, StartAt::kLine, top, column};
      }
      case ViewerCommand::kAdd: {
        if (!addAction) break;
        const host::FileStamp before = host::StampOf(file);
        {
          // Posting is a screen of fixed size.
          const ui::ResizePause pause(kit);
          const ui::ScreenScope fixed(kit, ScreenSize{});
          addAction();
        }
        // A post goes at the end of the board: that page is shown when the board changed.
        const bool changed = !(host::StampOf(file) == before);
        return Result{Outcome::kStartOver, changed ? StartAt::kEnd : StartAt::kTop};
      }
      case ViewerCommand::kHelp:
        viewer.ShowHelp();
        break;
      case ViewerCommand::kRedraw:
        break;
      case ViewerCommand::kLeave:
        return Result{Outcome::kLeave};
    }
    return std::nullopt;
  });
}

}  // namespace

std::string StatusName(std::string_view name, std::size_t room) {
  constexpr std::string_view kCut = "...";
  if (name.size() <= room) return std::string(name);
  if (room <= kCut.size()) return std::string(name.substr(0, room));
  const std::size_t keep = room - kCut.size();
  std::size_t tail = name.size();
  while (tail > 0 && !host::IsSeparator(name[tail - 1])) --tail;
  // No directory, or a file name too long to keep whole: the end of it, with its extension.
  if (tail == 0 || name.size() - (tail - 1) > keep)
    return std::string(kCut) + std::string(name.substr(name.size() - keep));
  --tail;  // the separator before the file's name goes with it
  // The head keeps whole directories from the start where it has one to end at...
  std::size_t head = keep - (name.size() - tail);
  std::size_t sep = head;
  while (sep > 0 && !host::IsSeparator(name[sep - 1])) --sep;
  if (sep > 0) head = sep;
  // ...and what room is left goes to whole directories before the file's name.
  for (;;) {
    std::size_t before = tail;
    while (before > head && !host::IsSeparator(name[before - 1])) --before;
    if (before <= head) break;
    --before;
    if (head + kCut.size() + (name.size() - before) > room) break;
    tail = before;
  }
  return std::string(name.substr(0, head)) + std::string(kCut) + std::string(name.substr(tail));
}

ui::KeyTable<ViewerCommand> ViewerKeys(bool board) {
  using C = ViewerCommand;
  // The capital letters H, P, I and Q are the arrows' and page keys' second codes, which
  // scroll as those keys do, as they always have. The lower-case letters and Space after End
  // are the keys of the pagers a sysop's hands know, on keys that did nothing before.
  ui::KeyTable<C> table = {
      {{keys::kUp, CharKey('H')}, C::kLineUp, "\x18 \x19", "one line up or down", "\x18"},
      {{keys::kDown, CharKey('P')}, C::kLineDown, "\x18 \x19", "one line up or down", "\x19"},
      {{keys::kPgUp, CharKey('I')}, C::kPageUp, "PgUp PgDn", "one page up or down", "PgUp"},
      {{keys::kPgDn, CharKey('Q')}, C::kPageDown, "PgUp PgDn", "one page up or down", "PgDn"},
      {{keys::kHome}, C::kFirstLine, "Home", "the first line"},
      {{keys::kEnd}, C::kLastPage, "End", "the last page"},
      {{keys::kLeft}, C::kScrollLeft, "\x1b \x1a", "half a screen left or right (long lines)"},
      {{keys::kRight}, C::kScrollRight, "\x1b \x1a", "half a screen left or right (long lines)"},
      {{CharKey('k')}, C::kLineUp, "k j", "one line up or down"},
      {{CharKey('j')}, C::kLineDown, "k j", "one line up or down"},
      {{CharKey('b')}, C::kPageUp, "b Space", "one page up or down"},
      {{keys::kSpace}, C::kPageDown, "b Space", "one page up or down"},
      {{CharKey('g')}, C::kFirstLine, "g G", "the first line or the last page"},
      {{CharKey('G')}, C::kLastPage, "g G", "the first line or the last page"},
      ui::WhenWide<C>({{CharKey('/')},
                       C::kSearch,
                       "/",
                       "search (Enter alone: the last text again)",
                       "/ Search"}),
      {{CharKey('n')}, C::kNextMatch, "n N", "the next or the previous match"},
      {{CharKey('N')}, C::kPreviousMatch, "n N", "the next or the previous match"},
      {{CharKey('E'), CharKey('e')}, C::kEdit, "E", "edit the file in the editor", "<E>dit"},
  };
  if (board) table.push_back({{CharKey('a')}, C::kAdd, "a", "add a post to this board", "<A>dd"});
  table.push_back(ui::WhenWide<C>({{keys::kF1}, C::kHelp, "F1", "this help", "F1 Help"}));
  table.push_back({{}, C::kRedraw, "Ctrl-L", "draw the whole screen again"});
  table.push_back({{keys::kEsc}, C::kLeave, "Esc q", "leave the viewer", "ESC"});
  table.push_back({{CharKey('q')}, C::kLeave, "Esc q", "leave the viewer"});
  return table;
}

void ViewTextFile(ui::Kit& kit, std::string_view file, std::string_view editorPath,
                  ViewerMemory& memory, const std::function<void()>& addAction) {
  ViewTextFile(kit, file, editorPath, memory, addAction, ViewerKeys(static_cast<bool>(addAction)));
}

void ViewTextFile(ui::Kit& kit, std::string_view file, std::string_view editorPath,
                  ViewerMemory& memory, const std::function<void()>& addAction,
                  const ui::KeyTable<ViewerCommand>& table) {
  Result result{Outcome::kStartOver};
  ui::Console& console = kit.console;
  {
    ui::ScreenScope whole(kit, kit.WindowSize());
    do {
      try {
        result = RunOnce(kit, whole, file, editorPath, memory, addAction, table, result.at,
                         result.line, result.left);
      } catch (const host::IoError& error) {
        // A file that cannot be read, at the start or while followed: said, and the viewer left.
        ui::TellIoError(kit, file, error.code);
        result = Result{Outcome::kLeave};
      }
    } while (result.outcome == Outcome::kStartOver);
    if (result.outcome != Outcome::kMissing) {
      console.SetBackground(ui::Bg(ui::Role::kPlainText));
      console.SetTextColour(ui::Fg(ui::Role::kPlainText));
    }
  }
  if (result.outcome == Outcome::kMissing) return;
  console.SetWindow(1, 1, kit.screen.Cols(), kit.screen.Rows());
  console.ClearWindow();
}

}  // namespace inkpeek::viewer
