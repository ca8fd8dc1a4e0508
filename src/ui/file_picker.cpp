#include "ui/file_picker.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/name_root.h"
#include "screen/ascii.h"
#include "screen/keys.h"
#include "screen/shown_name.h"
#include "ui/colours.h"
#include "ui/line_editor.h"
#include "ui/notice.h"

namespace inkpeek::ui {
namespace {

using host::DirEntry;

// A short-view cell: a blank and room for an 8.3 name with the directory mark.
constexpr int kShortCellWidth = 14;
constexpr int kMaxShortColumns = 5;  // what fits in a zoomed box
// The long view around the name: a leading blank, then blank, size, two blanks, date (10),
// two blanks, time (5) and a trailing blank.
constexpr int kSizeWidth = 9;
constexpr int kLongFixedWidth = 1 + 1 + kSizeWidth + 2 + 10 + 2 + 5 + 1;
constexpr int kLongMinInner = kLongFixedWidth + 13;
constexpr int kEntryWidth = 50;
// Whose a file is stands this far after the widest name, where at least this much room is left.
constexpr int kOwnerGap = 2;
constexpr int kOwnerMinWidth = 8;

constexpr int kBoxFg = Fg(Role::kListFrame);
constexpr int kBoxBg = Bg(Role::kListFrame);
constexpr int kFileFg = Fg(Role::kItem);
constexpr int kDirFg = Fg(Role::kDirectory);
constexpr int kBarFg = Fg(Role::kBar);
constexpr int kBarBg = Bg(Role::kBar);
constexpr int kEntryFg = Fg(Role::kNameEntry);
constexpr int kEntryBg = Bg(Role::kNameEntry);
constexpr std::uint8_t kUpArrow = 24;
constexpr std::uint8_t kDownArrow = 25;

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && !host::IsSeparator(out.back()) && !host::IsDriveRelativeRoot(out))
    out += host::kPathSeparator;
  out += name;
  return out;
}

// The directory above `dir` and the name of `dir` in it (empty when unknown); nothing at the
// root. Paths are taken as written, so a relative game path still goes up, and so does a
// drive's working directory ("C:" to "C:..").
std::optional<std::string> ParentDir(std::string_view dir, std::string& child) {
  child.clear();
  std::string d(dir);
  const std::size_t root = host::RootLength(d);
  while (d.size() > std::max<std::size_t>(root, 1) && host::IsSeparator(d.back())) d.pop_back();
  if (d.empty()) return std::string("..");
  if (root > 0 && d.size() == root) {
    if (host::IsDriveRelativeRoot(d)) return d + "..";
    return std::nullopt;
  }
  const auto sep = d.find_last_of("/\\");
  const std::size_t start = sep == std::string::npos || sep < root ? root : sep + 1;
  const std::string last = d.substr(start);
  if (last == "." || last == "..") return JoinPath(d, "..");
  child = last;
  if (start == 0) return std::string(".");
  if (start <= root) return d.substr(0, root);
  return d.substr(0, sep);
}

// A name fitted into `width` columns; a cut name ends in '~' so that it does not pass for
// another.
std::string Fit(std::string_view name, int width) {
  if (width <= 0) return {};
  if (static_cast<int>(name.size()) <= width) return std::string(name);
  // One column goes to the mark: "LONGNAME" in 5 columns becomes "LONG~".
  return std::string(name.substr(0, static_cast<std::size_t>(width - 1))) + '~';
}

std::string PadLeft(std::string s, int width) {
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

// Runs of digits compare by their value, the rest byte by byte; 0 when the two differ only in
// leading zeros.
int CompareNumbersByValue(std::string_view a, std::string_view b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      const std::size_t si = i, sj = j;
      while (i < a.size() && digit(a[i])) ++i;
      while (j < b.size() && digit(b[j])) ++j;
      const std::string_view x = a.substr(si, i - si), y = b.substr(sj, j - sj);
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (x != y) return x < y ? -1 : 1;
      continue;
    }
    if (a[i] != b[j])
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

struct Item {
  DirEntry entry;
  std::string shown;  // the name as the screen shows it
  std::string owner;  // whose file it is, or empty
  std::string upperName;
  std::string upperExt;
  int dosIndex = 0;
  bool parent = false;  // ".."
};

// Screen positions count from 1 and include the frame, so x2 is x1 + inner + 1 and y2 is y1 + rows
// + 1. The layout is computed afresh from the options and view flags whenever it is needed, not
// stored.
struct Layout {
  int x1, y1, x2, y2;  // the list box with its frame
  int inner;           // columns inside the frame
  int rows;            // list rows
  int cols;            // entries per row
  int cellWidth;
  int panelY1;  // top row of the header panel, 0 without one
};

class Picker {
 public:
  Picker(Kit& kit, const PickFileOptions& options, std::string_view dir, std::string_view mask,
         const KeyTable<FileListCommand>& keys)
      : kit_(kit), opts_(options), keys_(keys), dir_(dir), mask_(mask) {
    longView_ = opts_.longView;
    sort_ = opts_.sort;
    descending_ = opts_.descending;
  }

  PickedFile Run(const std::optional<PickFilePlace>& from) {
    PickedFile picked;
    try {
      if (!Start(from)) {
        picked.code = PickFileCode::kIoError;
        return picked;
      }
      if (items_.empty() && !opts_.typedNameEntry) {
        picked.code = PickFileCode::kNothing;
        return picked;
      }
      saved_ = kit_.screen;
      saved_->scrollHints.clear();
      kit_.HideCursor();
      const Ended ended = Loop();
      picked.code = ended.code;
      picked.path = ended.path;
      Finish();
      picked.place = Place(picked);
      return picked;
    } catch (const std::bad_alloc&) {
      if (started()) Finish();
      picked.code = PickFileCode::kNoMemory;
      return picked;
    }
  }

 private:
  bool started() const { return saved_.has_value(); }

  // The first listing: where `from` stood when there is one and its directory still reads.
  bool Start(const std::optional<PickFilePlace>& from) {
    if (!from) return Load(dir_);
    longView_ = from->longView;
    zoomed_ = from->zoomed;
    sort_ = from->sort;
    descending_ = from->descending;
    if (from->dir.empty() || !Load(from->dir)) {
      if (!Load(dir_)) return false;
    }
    for (int pos = 0; pos < count(); ++pos) {
      if (ItemAt(pos).entry.name == from->barOn) {
        bar_ = pos;
        topRow_ = from->topRow;
        break;
      }
    }
    return true;
  }

  // Where the list stands, the bar on what was chosen when that is listed.
  PickFilePlace Place(const PickedFile& picked) const {
    PickFilePlace place{dir_, {}, topRow_, longView_, zoomed_, sort_, descending_};
    if (count() > 0) place.barOn = ItemAt(bar_).entry.name;
    if (picked.code == PickFileCode::kChosen) {
      // A typed name finds its entry whatever its case, as the host's names are found.
      const std::string upper = UpperAscii(chosen_);
      for (int pos = 0; pos < count(); ++pos)
        if (ItemAt(pos).upperName == upper) place.barOn = ItemAt(pos).entry.name;
    }
    return place;
  }

  void Finish() {
    if (opts_.restoreScreen) {
      CopyCells(*saved_, kit_.screen);
      kit_.screen.cursorX = saved_->cursorX;
      kit_.screen.cursorY = saved_->cursorY;
      kit_.screen.cursorShape = saved_->cursorShape;
    }
    // Outside the test above, since Run hides the cursor whether or not the cells are to be
    // restored.
    kit_.screen.cursorVisible = saved_->cursorVisible;
  }

  static void CopyCells(const Screen& from, Screen& to) {
    for (int y = 1; y <= to.Rows(); ++y)
      for (int x = 1; x <= to.Cols(); ++x) to.Put(x, y, from.At(x, y));
  }

  // Reads `dir` through the mask; the list is kept as it was when that fails.
  bool Load(const std::string& dir) {
    std::vector<DirEntry> entries;
    if (!host::ListDirectory(dir, mask_, opts_.directories, entries)) return false;
    std::vector<Item> items;
    items.reserve(entries.size());
    for (auto& e : entries) {
      Item it;
      it.shown = ShownName(e.name);
      if (opts_.owner && !e.isDir) it.owner = opts_.owner(e.name);
      it.upperName = UpperAscii(e.name);
      const auto dot = e.name.rfind('.');
      if (dot != std::string::npos && dot > 0) it.upperExt = UpperAscii(e.name.substr(dot + 1));
      it.parent = e.isDir && e.name == "..";
      it.dosIndex = static_cast<int>(items.size());
      it.entry = std::move(e);
      items.push_back(std::move(it));
    }
    items_ = std::move(items);
    dir_ = dir;
    shownDir_ = ShownName(host::ShownPath(host::NamedPath(dir_)));
    widestName_ = 0;
    for (const Item& it : items_)
      widestName_ =
          std::max(widestName_, static_cast<int>(it.shown.size()) + (it.entry.isDir ? 1 : 0));
    order_.resize(items_.size());
    std::iota(order_.begin(), order_.end(), 0);
    Sort();
    bar_ = 0;
    topRow_ = 0;
    return true;
  }

  // Directories first, ".." at the very top; the bar stays on the entry it was on.
  void Sort() {
    const int current = order_.empty() ? -1 : order_[static_cast<std::size_t>(bar_)];
    std::sort(order_.begin(), order_.end(), [this](int a, int b) { return Before(a, b); });
    if (current >= 0)
      bar_ = static_cast<int>(std::find(order_.begin(), order_.end(), current) - order_.begin());
  }

  bool Before(int a, int b) const {
    const Item& x = items_[static_cast<std::size_t>(a)];
    const Item& y = items_[static_cast<std::size_t>(b)];
    if (x.parent != y.parent) return x.parent;
    if (x.entry.isDir != y.entry.isDir) return x.entry.isDir;
    int c = 0;
    auto by = [&c](const auto& l, const auto& r) {
      if (c == 0 && l != r) c = l < r ? -1 : 1;
    };
    switch (sort_) {
      case FileSort::kDos:
        break;
      case FileSort::kName:
        break;
      case FileSort::kExtension:
        by(x.upperExt, y.upperExt);
        break;
      case FileSort::kSize:
        by(x.entry.size, y.entry.size);
        break;
      case FileSort::kTime:
        by(x.entry.mtime, y.entry.mtime);
        break;
    }
    if (sort_ != FileSort::kDos) {
      if (opts_.numberOrder && c == 0) c = CompareNumbersByValue(x.upperName, y.upperName);
      by(x.upperName, y.upperName);
      by(x.entry.name, y.entry.name);
    }
    by(x.dosIndex, y.dosIndex);
    return descending_ ? c > 0 : c < 0;
  }

  int count() const { return static_cast<int>(order_.size()); }
  const Item& ItemAt(int pos) const {
    return items_[static_cast<std::size_t>(order_[static_cast<std::size_t>(pos)])];
  }

  Layout ComputeLayout() const {
    const int screenCols = kit_.screen.Cols();
    const int screenRows = kit_.screen.Rows();
    Layout l{};
    const int panelRows = opts_.headerPanel ? 3 : 0;
    const int shortCols = std::clamp(opts_.shortColumns, 1, kMaxShortColumns);
    if (zoomed_) {
      l.x1 = 1;
      l.inner = screenCols - 2;
      l.y1 = 1 + panelRows;
      l.rows = screenRows - l.y1 - 1;
      l.cols = longView_ ? 1 : kMaxShortColumns;
    } else {
      const int shortInner = shortCols * kShortCellWidth;
      l.inner = longView_ ? std::max(shortInner, kLongMinInner) : shortInner;
      l.x1 = std::clamp(opts_.left, 1, screenCols - l.inner - 1);
      l.rows = std::clamp(opts_.rows, 1, screenRows - 2 - panelRows);
      l.y1 = std::clamp(opts_.top, 1, screenRows - l.rows - 1 - panelRows) + panelRows;
      l.cols = longView_ ? 1 : shortCols;
    }
    l.cellWidth = l.inner / l.cols;
    l.x2 = l.x1 + l.inner + 1;
    l.y2 = l.y1 + l.rows + 1;
    l.panelY1 = panelRows ? l.y1 - panelRows : 0;
    return l;
  }

  // Scrolls as little as needed to show the bar. With 11 entries in 3 columns there are 4 rows;
  // bar 10 is in row 3, so a 3-row list gets topRow_ 1. The last clamp also corrects a topRow_
  // pushed past the end by PgDn or a change of view.
  void KeepBarVisible(const Layout& l) {
    const int totalRows = (count() + l.cols - 1) / l.cols;
    const int barRow = bar_ / l.cols;
    if (barRow < topRow_) topRow_ = barRow;
    if (barRow >= topRow_ + l.rows) topRow_ = barRow - l.rows + 1;
    topRow_ = std::clamp(topRow_, 0, std::max(0, totalRows - l.rows));
  }

  std::string SortLabel() const {
    // Indexed by the value of FileSort, so the labels must keep the order of the enum.
    static constexpr const char* kNames[] = {"DOS", "Name", "Ext", "Size", "Time"};
    return std::string(kNames[static_cast<int>(sort_)]) +
           static_cast<char>(descending_ ? kDownArrow : kUpArrow);
  }

  // Pieces joined by blanks as long as they fit in `width`.
  static std::string Fitting(const std::vector<std::string>& pieces, int width) {
    std::string out;
    for (const auto& p : pieces) {
      const std::string next = out.empty() ? p : out + "  " + p;
      // Stops at the first piece too wide, even if a later one would fit; pieces are dropped
      // whole, never cut.
      if (static_cast<int>(next.size()) > width) break;
      out = next;
    }
    return out;
  }

  void WriteFrameTitle(const Layout& l, int y, const std::string& text) {
    if (text.empty()) return;
    kit_.WriteAt(l.x1 + 2, y, kBoxFg, kBoxBg, " " + text + " ");
  }

  std::string DirTitle(int width) const { return LastChars(width, shownDir_); }

  std::string Status(int width) const {
    int files = 0;
    for (const auto& it : items_) files += it.entry.isDir ? 0 : 1;
    return Fitting({mask_, SortLabel(), std::to_string(files) + (files == 1 ? " file" : " files")},
                   width);
  }

  void DrawAll() {
    const Layout l = ComputeLayout();
    KeepBarVisible(l);
    // Starts from the snapshot, so a box that shrinks, as on leaving zoom, uncovers what was
    // behind it.
    CopyCells(*saved_, kit_.screen);
    // The title gets a blank on each side and starts at x1 + 2, so inner - 4 characters leave one
    // frame cell visible before each corner.
    const int titleRoom = l.inner - 4;
    if (l.panelY1) {
      kit_.FillArea(l.x1 + 1, l.panelY1 + 1, l.x2 - 1, l.panelY1 + 1, kBoxFg, kBoxBg, ' ');
      kit_.DrawFrame(l.x1, l.panelY1, l.x2, l.panelY1 + 2, kBoxFg, kBoxBg, 1);
      // The directory gives way to the mask: with inner 42 and mask "*.*" it gets 42 - 2 - 3 - 2 =
      // 35 columns, and 35 + 2 + 3 fills the 40 allowed.
      kit_.WriteAt(l.x1 + 2, l.panelY1 + 1, kBoxFg, kBoxBg,
                   Fitting({DirTitle(l.inner - 2 - static_cast<int>(mask_.size()) - 2), mask_},
                           l.inner - 2));
    }
    kit_.DrawFrame(l.x1, l.y1, l.x2, l.y2, kBoxFg, kBoxBg, 1);
    if (l.panelY1) {
      WriteFrameTitle(l, l.y2, Status(titleRoom));
    } else {
      WriteFrameTitle(l, l.y1, DirTitle(titleRoom));
      WriteFrameTitle(l, l.y2, Status(titleRoom));
    }
    DrawList(l);
  }

  void DrawList(const Layout& l) {
    kit_.FillArea(l.x1 + 1, l.y1 + 1, l.x2 - 1, l.y2 - 1, kFileFg, kBoxBg, ' ');
    if (count() == 0) {
      kit_.WriteAt(l.x1 + 2, l.y1 + 1, kBoxFg, kBoxBg, Fit("No files match", l.inner - 2));
      return;
    }
    for (int r = 0; r < l.rows; ++r) {
      for (int c = 0; c < l.cols; ++c) {
        const int pos = (topRow_ + r) * l.cols + c;
        // Entries run left to right, then down, so the first missing one ends the list; the rest
        // was blanked by FillArea.
        if (pos >= count()) return;
        const Item& it = ItemAt(pos);
        const bool bar = pos == bar_;
        const int fg = bar ? kBarFg : (it.entry.isDir ? kDirFg : kFileFg);
        const int bg = bar ? kBarBg : kBoxBg;
        const std::string text = longView_ ? LongRow(it, l.inner) : ShortCell(it, l.cellWidth);
        kit_.WriteAt(l.x1 + 1 + c * l.cellWidth, l.y1 + 1 + r, fg, bg, text);
      }
    }
  }

  // A file's name in `room` columns, and whose it is beside it when the names leave room for
  // that.
  std::string NameField(const Item& it, int room) const {
    const int ownerAt = widestName_ + kOwnerGap;
    if (it.owner.empty() || room - ownerAt < kOwnerMinWidth) return Fit(it.shown, room);
    return PadRight(it.shown, ownerAt, ' ') + Fit(it.owner, room - ownerAt);
  }

  std::string ShortCell(const Item& it, int width) const {
    const int room = width - 2;
    const std::string label = it.entry.isDir ? Fit(it.shown, room - 1) + '\\' : NameField(it, room);
    return PadRight(" " + label, width, ' ');
  }

  std::string LongRow(const Item& it, int inner) const {
    const int nameWidth = inner - kLongFixedWidth;
    std::string row = " " + PadRight(NameField(it, nameWidth), nameWidth, ' ') + " ";
    row += PadLeft(it.entry.isDir ? "<DIR>" : std::to_string(it.entry.size), kSizeWidth);
    row += "  ";
    const std::time_t t = it.entry.mtime;
    const std::tm* tm = t != 0 ? std::localtime(&t) : nullptr;
    if (tm != nullptr) {
      row += TwoDigits(tm->tm_mon + 1) + "-" + TwoDigits(tm->tm_mday) + "-" +
             PadLeft(std::to_string(tm->tm_year + 1900), 4) + "  " + TwoDigits(tm->tm_hour) + ":" +
             TwoDigits(tm->tm_min);
    }
    return PadRight(row, inner, ' ');
  }

  // The bar's moves; `cols` entries make one row of the list.
  void Move(FileListCommand move) {
    const Layout l = ComputeLayout();
    const int n = count();
    if (n == 0) return;
    const int page = l.rows * l.cols;
    switch (move) {
      case FileListCommand::kUp:
        if (bar_ >= l.cols) bar_ -= l.cols;
        break;
      case FileListCommand::kDown:
        if (bar_ + l.cols < n)
          bar_ += l.cols;
        else if (bar_ / l.cols < (n - 1) / l.cols)
          bar_ = n - 1;
        break;
      case FileListCommand::kLeft:
        if (bar_ > 0) --bar_;
        break;
      case FileListCommand::kRight:
        if (bar_ < n - 1) ++bar_;
        break;
      case FileListCommand::kPageUp:
        bar_ = bar_ >= page ? bar_ - page : bar_ % l.cols;
        topRow_ = std::max(0, topRow_ - l.rows);
        break;
      case FileListCommand::kPageDown:
        bar_ = std::min(n - 1, bar_ + page);
        topRow_ += l.rows;
        break;
      case FileListCommand::kFirst:
        bar_ = 0;
        break;
      case FileListCommand::kLast:
        bar_ = n - 1;
        break;
      default:
        break;
    }
  }

  void ChangeInto(const Item& it) {
    if (it.parent) {
      GoUp();
      return;
    }
    const std::string path = JoinPath(dir_, it.entry.name);
    if (!Load(path)) TellCannotEnter(path);
  }

  // A directory that cannot be listed: said, and the list stays where it was.
  void TellCannotEnter(const std::string& path) {
    const bool there = host::KindOf(path) == host::FileKind::kDirectory;
    TellIoError(kit_, path, there ? host::kAccessDenied : host::kPathNotFound);
  }

  void GoUp() {
    std::string child;
    const auto parent = ParentDir(dir_, child);
    if (!parent) return;
    if (!Load(*parent)) {
      kit_.terminal().Bell();
      return;
    }
    PutBarOnDir(child);
  }

  // Back on the directory we came from.
  void PutBarOnDir(const std::string& name) {
    // A name that is not listed leaves the bar on the first entry, where Load put it.
    const std::string upper = UpperAscii(name);
    for (int pos = 0; pos < count(); ++pos)
      if (ItemAt(pos).entry.isDir && ItemAt(pos).upperName == upper) bar_ = pos;
  }

  // What a typed name names: from where it says when it starts at a root (or a drive or a
  // share), else in the listed directory.
  std::string TypedTarget(std::string_view typed) const {
    return host::RootLength(typed) > 0 ? std::string(typed) : JoinPath(dir_, typed);
  }

  // The sysop types what the list shows: a name whose letters are not ASCII is, as typed, in
  // code page 437, and names the host's UTF-8 name that shows so when only that one is there.
  std::string HostNameOfTyped(const std::string& typed) const {
    const std::optional<std::string> utf8 = Utf8OfTyped(typed);
    if (!utf8 || host::KindOf(TypedTarget(typed)) != host::FileKind::kMissing ||
        host::KindOf(TypedTarget(*utf8)) == host::FileKind::kMissing)
      return typed;
    return *utf8;
  }

  // Enters a typed directory as Enter enters a listed one: "." stays, ".." goes up with the bar
  // on the directory left, other parts go down. The path is worked out as written, so that a
  // relative game path still goes up.
  bool EnterTyped(std::string_view typed) {
    const std::size_t root = host::RootLength(typed);
    std::string path = root > 0 ? host::ShownPath(typed.substr(0, root)) : dir_;
    std::string child;  // the directory the last ".." left
    for (std::size_t at = root, end = 0; at < typed.size(); at = end + 1) {
      end = std::min(typed.find_first_of("/\\", at), typed.size());
      const std::string_view part = typed.substr(at, end - at);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (const auto parent = ParentDir(path, child)) path = *parent;
        continue;
      }
      path = JoinPath(path, part);
      child.clear();
    }
    if (!Load(path)) {
      TellCannotEnter(path);
      return false;
    }
    PutBarOnDir(child);
    return true;
  }

  void ShowHelp() { ShowKeyWindow(kit_, " Keys of the file list ", 20, HelpLines(keys_)); }

  // The file-name entry, opened by a typed character; nothing when it is left with Esc or
  // left empty.
  std::optional<std::string> ReadEntry(std::uint8_t first) {
    const Layout l = ComputeLayout();
    const int x1 = (kit_.screen.Cols() - (kEntryWidth + 4)) / 2 + 1;
    const int x2 = x1 + kEntryWidth + 3;
    const int y1 = std::clamp((l.y1 + l.y2) / 2 - 1, 1, kit_.screen.Rows() - 3);
    const bool saved = kit_.SavedWindows() < Kit::kMaxSavedWindows;
    kit_.OpenWindow(x1, y1, x2, y1 + 2, kEntryFg, kEntryBg, 7);
    kit_.WriteBetween(x1, x2, y1, kEntryFg, kEntryBg, kEnterFilenamePrompt);
    LineEditor editor(LineEditor::NameRules(kEntryWidth), std::string(1, static_cast<char>(first)),
                      1);
    LineEditor::Step step = LineEditor::Step::kEditing;
    while (step == LineEditor::Step::kEditing) {
      const std::string& shown = editor.text();
      kit_.WriteAt(x1 + 2, y1 + 1, Fg(Role::kField), Bg(Role::kField),
                   shown + std::string(static_cast<std::size_t>(kEntryWidth) - shown.size(),
                                       static_cast<char>(opts_.entryFill)));
      kit_.screen.cursorX = x1 + 2 + editor.CursorColumn();
      kit_.screen.cursorY = y1 + 1;
      kit_.ShowCursor();
      step = editor.Take(kit_.ReadKeyOrPaste());
    }
    std::optional<std::string> result;
    if (step == LineEditor::Step::kEnter) {
      std::string typed = StripChar('B', ' ', editor.text());
      if (!typed.empty()) result = std::move(typed);
    }
    kit_.HideCursor();
    if (saved) kit_.CloseWindow();
    return result;
  }

  // How the list's keys ended it, and the path chosen.
  struct Ended {
    PickFileCode code;
    std::string path;
  };

  // The full path of a file of the list: as long as the host allows, never cut.
  Ended Chosen(std::string_view name) {
    chosen_ = name;
    return {PickFileCode::kChosen, JoinPath(dir_, name)};
  }

  void SetSort(FileSort sort) {
    sort_ = sort;
    Sort();
  }

  Ended Loop() {
    std::optional<ResizeWatch> watch;
    if (opts_.resized) watch.emplace(kit_);
    for (;;) {
      DrawAll();
      const Key k = kit_.ReadKey();
      if (k == kResizedKey) {
        // The screen under the list at the window's new size; the list is drawn on it as the
        // new options lay it out, the bar on the same entry.
        opts_.resized(opts_);
        saved_ = kit_.screen;
        saved_->scrollHints.clear();
        continue;
      }
      const KeyRow<FileListCommand>* row = FindKey(keys_, k);
      if (row == nullptr) continue;
      switch (row->command) {
        case FileListCommand::kUp:
        case FileListCommand::kDown:
        case FileListCommand::kLeft:
        case FileListCommand::kRight:
        case FileListCommand::kPageUp:
        case FileListCommand::kPageDown:
        case FileListCommand::kFirst:
        case FileListCommand::kLast:
          Move(row->command);
          break;
        case FileListCommand::kChoose: {
          if (count() == 0) break;
          const Item& it = ItemAt(bar_);
          if (!it.entry.isDir) return Chosen(it.entry.name);
          if (opts_.directories) ChangeInto(it);
          break;
        }
        case FileListCommand::kView:
          longView_ = !longView_;
          break;
        case FileListCommand::kSortDos:
          SetSort(FileSort::kDos);
          break;
        case FileListCommand::kSortName:
          SetSort(FileSort::kName);
          break;
        case FileListCommand::kSortExtension:
          SetSort(FileSort::kExtension);
          break;
        case FileListCommand::kSortSize:
          SetSort(FileSort::kSize);
          break;
        case FileListCommand::kSortTime:
          SetSort(FileSort::kTime);
          break;
        case FileListCommand::kReverse:
          descending_ = !descending_;
          Sort();
          break;
        case FileListCommand::kZoom:
          zoomed_ = !zoomed_;
          break;
        case FileListCommand::kChangeInto:
          if (count() > 0 && ItemAt(bar_).entry.isDir) ChangeInto(ItemAt(bar_));
          break;
        case FileListCommand::kBack:
          GoUp();
          break;
        case FileListCommand::kTypeName:
          if (std::optional<Ended> ended = TypedName(k.ch)) return *ended;
          break;
        case FileListCommand::kLeave:
          return {PickFileCode::kLeft, {}};
        case FileListCommand::kHelp:
          ShowHelp();
          break;
      }
    }
  }

  // A name typed from `first` on: a file (or a name of nothing, which the viewer finds
  // missing) is chosen; a directory is entered; a pipe or a device is no file to show; a mask
  // lists the directory through it.
  std::optional<Ended> TypedName(std::uint8_t first) {
    const auto typed = ReadEntry(first);
    if (!typed) return std::nullopt;
    if (typed->find_first_of("*?") == std::string::npos) {
      const std::string name = HostNameOfTyped(*typed);
      const std::string target = TypedTarget(name);
      switch (host::KindOf(target)) {
        case host::FileKind::kDirectory:
          EnterTyped(name);
          return std::nullopt;
        case host::FileKind::kOther:
          kit_.terminal().Bell();
          return std::nullopt;
        default:
          chosen_ = name;
          return Ended{PickFileCode::kChosen, target};
      }
    }
    // Where the host's own listings take a directory before the mask, the list goes there.
    const std::size_t maskAt = host::MaskStart(*typed);
    if (maskAt > 0 && !EnterTyped(std::string_view(*typed).substr(0, maskAt))) return std::nullopt;
    mask_ = typed->substr(maskAt);
    if (!Load(dir_)) return Ended{PickFileCode::kIoError, {}};
    return std::nullopt;
  }

  Kit& kit_;
  PickFileOptions opts_;
  const KeyTable<FileListCommand>& keys_;
  std::string dir_;
  std::string shownDir_;  // dir_ as its title names it
  std::string mask_;
  std::vector<Item> items_;
  std::vector<int> order_;  // positions in the list -> items_, in sorted order
  int widestName_ = 0;      // the widest name listed, as shown
  int bar_ = 0;             // position of the bar in order_
  int topRow_ = 0;          // first list row shown
  bool longView_ = false;
  bool zoomed_ = false;
  FileSort sort_ = FileSort::kName;
  bool descending_ = false;
  // The screen before the first draw, the source for each redraw and for Finish; empty until Run
  // takes it.
  std::optional<Screen> saved_;
  std::string chosen_;  // the name chosen, as listed or as typed
};

}  // namespace

KeyTable<FileListCommand> FileListKeys(const PickFileOptions& options) {
  using C = FileListCommand;
  const std::string move = "Up Down Left Right";
  const std::string moveText = "move the bar";
  KeyTable<C> table = {
      {{keys::kUp}, C::kUp, move, moveText},
      {{keys::kDown}, C::kDown, move, moveText},
      {{keys::kLeft}, C::kLeft, move, moveText},
      {{keys::kRight}, C::kRight, move, moveText},
      {{keys::kPgUp}, C::kPageUp, "PgUp PgDn", "a page up or down"},
      {{keys::kPgDn}, C::kPageDown, "PgUp PgDn", "a page up or down"},
      {{keys::kHome}, C::kFirst, "Home End", "the first or the last entry"},
      {{keys::kEnd}, C::kLast, "Home End", "the first or the last entry"},
      {{keys::kEnter},
       C::kChoose,
       "Enter",
       options.directories ? "choose the file, enter the directory" : "choose the file"},
      {{keys::kSpace}, C::kView, "Space", "short or long view"},
      {{keys::Alt('n')}, C::kSortName, "Alt-N", "sort by name"},
      {{keys::Alt('e')}, C::kSortExtension, "Alt-E", "sort by extension"},
      {{keys::Alt('s')}, C::kSortSize, "Alt-S", "sort by size"},
      {{keys::Alt('t')}, C::kSortTime, "Alt-T", "sort by time"},
      {{keys::Alt('o')}, C::kSortDos, "Alt-O", "DOS order (as in the directory)"},
      {{keys::Alt('r')}, C::kReverse, "Alt-R", "reverse the order"},
      {{keys::Alt('z')}, C::kZoom, "Alt-Z", "zoom to the whole screen and back"},
  };
  if (options.directories) {
    table.push_back(
        {{keys::Alt('c')}, C::kChangeInto, "Alt-C", "change into the highlighted directory"});
    table.push_back({{keys::Alt('b')}, C::kBack, "Alt-B", "back up one directory level"});
  }
  if (options.typedNameEntry)
    table.push_back(
        {{}, C::kTypeName, "Any character", "type a file name or a mask (* ?)", "", true});
  if (options.escLeaves)
    table.push_back({{keys::kEsc, keys::kF3}, C::kLeave, "Esc  F3", "leave the list"});
  else
    table.push_back({{keys::kF3}, C::kLeave, "F3", "leave the list"});
  table.push_back({{keys::kF1}, C::kHelp, "F1", "this help"});
  return table;
}

PickedFile PickFile(Kit& kit, const PickFileOptions& options, std::string_view dir,
                    std::string_view mask, const std::optional<PickFilePlace>& from) {
  return PickFile(kit, options, dir, mask, from, FileListKeys(options));
}

PickedFile PickFile(Kit& kit, const PickFileOptions& options, std::string_view dir,
                    std::string_view mask, const std::optional<PickFilePlace>& from,
                    const KeyTable<FileListCommand>& keys) {
  Picker picker(kit, options, dir, mask, keys);
  return picker.Run(from);
}

}  // namespace inkpeek::ui
