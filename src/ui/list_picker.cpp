#include "ui/list_picker.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "screen/ascii.h"
#include "ui/colours.h"
#include "ui/key_table.h"

namespace inkpeek::ui {
namespace {

constexpr int kMaxCount = 255;
constexpr int kBoxFg = Fg(Role::kListFrame), kBoxBg = Bg(Role::kListFrame);
constexpr int kItemFg = Fg(Role::kItem), kItemBg = Bg(Role::kItem);
constexpr int kBarFg = Fg(Role::kBar), kBarBg = Bg(Role::kBar);

struct Layout {
  int x1, y1, x2, y2;
  int shown;      // item rows in the box
  int itemWidth;  // columns of item text
  bool tagColumn;
};

// The result points into item. A negative length would turn into a huge one in the cast, which is
// why PickFromList raises it to 0 first.
std::string_view Cut(const std::string& item, int itemLength) {
  return std::string_view(item).substr(0, static_cast<std::size_t>(itemLength));
}

Layout ListLayout(const Screen& screen, const ListOptions& s, const std::vector<std::string>& items,
                  int itemLength, int count) {
  const int cols = screen.Cols();
  const int rows = screen.Rows();
  Layout l{};
  l.tagColumn = s.tagging;
  const int extra = 2 + (l.tagColumn ? 1 : 0);  // the two marks and the tag
  int width = 0;
  for (int i = 0; i < count; ++i)
    width = std::max(width, static_cast<int>(Cut(items[i], itemLength).size()));
  l.itemWidth = std::min(width, cols - 2 - extra);
  l.shown = std::clamp(std::min(s.rows, count), 1, rows - 2);
  const int boxWidth = l.itemWidth + extra + 2;
  const int boxHeight = l.shown + 2;
  l.x1 = (cols - boxWidth) / 2 + 1;
  l.x2 = l.x1 + boxWidth - 1;
  l.y1 = s.topRow > 0 ? s.topRow : (rows - boxHeight) / 2 + 1;
  l.y1 = std::clamp(l.y1, 1, rows - boxHeight + 1);
  l.y2 = l.y1 + boxHeight - 1;
  return l;
}

// The first upper-case letter of the item as shown, or 0.
char FirstCapital(std::string_view text) {
  // The jump letter need not come first: "eXit" answers to X. An item without capitals gives 0 and
  // cannot be jumped to.
  for (char c : text)
    if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

// The letter of a key in upper case, or 0 for any other key.
char KeyLetter(Key key) {
  if (key.ch == 0 || key.ch > 127) return 0;
  const char upper = AsciiUpper(static_cast<char>(key.ch));
  return upper >= 'A' && upper <= 'Z' ? upper : 0;
}

enum class ListCommand { kUp, kDown, kPageUp, kPageDown, kFirst, kLast, kTag, kEnter, kEsc };

// A letter besides these goes to the next item whose first capital it is.
const KeyTable<ListCommand>& ListKeys() {
  static const KeyTable<ListCommand> kKeys = {
      {{keys::kUp}, ListCommand::kUp},       {{keys::kDown}, ListCommand::kDown},
      {{keys::kPgUp}, ListCommand::kPageUp}, {{keys::kPgDn}, ListCommand::kPageDown},
      {{keys::kHome}, ListCommand::kFirst},  {{keys::kEnd}, ListCommand::kLast},
      {{keys::kSpace}, ListCommand::kTag},   {{keys::kEnter}, ListCommand::kEnter},
      {{keys::kEsc}, ListCommand::kEsc},
  };
  return kKeys;
}

bool Is(Key key, ListCommand command) {
  const KeyRow<ListCommand>* row = FindKey(ListKeys(), key);
  return row != nullptr && row->command == command;
}

class Picker {
 public:
  Picker(Kit& kit, const ListOptions& settings, const std::vector<std::string>& items,
         int itemLength, int count, std::vector<bool>* tags)
      : kit_(kit),
        s_(settings),
        items_(items),
        itemLength_(itemLength),
        count_(count),
        tags_(tags),
        l_(ListLayout(kit.screen, settings, items, itemLength, count)) {
    if (tags_ && static_cast<int>(tags_->size()) < count_)
      tags_->resize(static_cast<std::size_t>(count_), false);
  }

  ListPick Run(ListPlace from) {
    std::optional<ResizeWatch> watch;
    if (s_.resized) watch.emplace(kit_);
    DrawBox();
    if (count_ == 0) {
      // Nothing to choose: any key ends it.
      Key key = kit_.GetKey();
      while (key == kResizedKey) {
        Refit();
        key = kit_.GetKey();
      }
      const bool stopped = s_.keyHook && s_.keyHook(key, 0) == ListAction::kStop;
      return {stopped ? ListEnd::kStopped : ListEnd::kEsc, from};
    }
    bar_ = std::clamp(from.current, 1, count_);
    top_ = std::clamp(from.top, 1, MaxTop());
    KeepBarShown();
    for (;;) {
      DrawRows();
      Key key = kit_.GetKey();
      if (key == kResizedKey) {
        Refit();
        KeepBarShown();
        continue;
      }
      const bool stopped = s_.keyHook && s_.keyHook(key, bar_) == ListAction::kStop;
      const bool enter = Is(key, ListCommand::kEnter);
      if (stopped) return {ListEnd::kStopped, {bar_, top_}};
      if (enter) return {ListEnd::kEnter, {bar_, top_}};
      if (Is(key, ListCommand::kEsc)) return {ListEnd::kEsc, {bar_, top_}};
      HandleKey(key);
    }
  }

 private:
  // The top row at which the last item sits on the last line: 20 items in 10 rows give 11.
  int MaxTop() const { return std::max(1, count_ - l_.shown + 1); }

  void DrawBox() {
    kit_.FillArea(l_.x1 + 1, l_.y1 + 1, l_.x2 - 1, l_.y2 - 1, kItemFg, kItemBg, ' ');
    kit_.DrawFrame(l_.x1, l_.y1, l_.x2, l_.y2, kBoxFg, kBoxBg, 1);
  }

  // The screen under the list painted at the window's new size, then the box on it as the
  // options now lay it out; the bar stays on its item.
  void Refit() {
    s_.resized(s_);
    l_ = ListLayout(kit_.screen, s_, items_, itemLength_, count_);
    DrawBox();
  }

  // Scrolls no further than needed: with 10 rows from item 1, a bar on 11 makes the top 2.
  void KeepBarShown() {
    if (bar_ < top_) top_ = bar_;
    if (bar_ >= top_ + l_.shown) top_ = bar_ - l_.shown + 1;
    top_ = std::clamp(top_, 1, MaxTop());
  }

  void HandleKey(Key key) {
    const bool allFit = count_ <= l_.shown;
    const KeyRow<ListCommand>* row = FindKey(ListKeys(), key);
    if (row == nullptr) {
      if (const char letter = KeyLetter(key)) JumpTo(letter);
      KeepBarShown();
      return;
    }
    switch (row->command) {
      case ListCommand::kUp:
        if (bar_ > 1)
          --bar_;
        else if (allFit)
          bar_ = count_;
        break;
      case ListCommand::kDown:
        if (bar_ < count_)
          ++bar_;
        else if (allFit)
          bar_ = 1;
        break;
      case ListCommand::kPageUp:
        bar_ = std::max(1, bar_ - l_.shown);
        top_ = std::max(1, top_ - l_.shown);
        break;
      case ListCommand::kPageDown:
        bar_ = std::min(count_, bar_ + l_.shown);
        top_ = std::min(MaxTop(), top_ + l_.shown);
        break;
      case ListCommand::kFirst:
        bar_ = 1;
        break;
      case ListCommand::kLast:
        bar_ = count_;
        break;
      case ListCommand::kTag:
        if (s_.tagging && tags_) {
          auto&& tag = (*tags_)[static_cast<std::size_t>(bar_ - 1)];
          tag = !tag;
        }
        break;
      case ListCommand::kEnter:
      case ListCommand::kEsc:
        break;
    }
    KeepBarShown();
  }

  // The next item after the bar, wrapping, whose first capital is `letter`.
  void JumpTo(char letter) {
    for (int step = 1; step <= count_; ++step) {
      // With 5 items and the bar on 4, the steps try 5, 1, 2, 3 and last 4 itself, so a sole match
      // leaves the bar in place.
      const int item = (bar_ - 1 + step) % count_ + 1;
      if (FirstCapital(Cut(items_[static_cast<std::size_t>(item - 1)], itemLength_)) == letter) {
        bar_ = item;
        return;
      }
    }
  }

  void DrawRows() {
    for (int row = 0; row < l_.shown; ++row) {
      const int item = top_ + row;
      const int y = l_.y1 + 1 + row;
      if (item > count_) {
        kit_.FillArea(l_.x1 + 1, y, l_.x2 - 1, y, kItemFg, kItemBg, ' ');
        continue;
      }
      const bool onBar = item == bar_;
      // Marks, tag and padded item together fill the inside of the box exactly, so each row
      // overwrites what it showed before.
      std::string text(1, static_cast<char>(onBar ? s_.leftMark : ' '));
      if (l_.tagColumn) {
        const bool tagged = tags_ && (*tags_)[static_cast<std::size_t>(item - 1)];
        text += static_cast<char>(tagged ? kTagMark : ' ');
      }
      text +=
          PadRight(Cut(items_[static_cast<std::size_t>(item - 1)], itemLength_), l_.itemWidth, ' ');
      text += static_cast<char>(onBar ? s_.rightMark : ' ');
      kit_.WriteAt(l_.x1 + 1, y, onBar ? kBarFg : kItemFg, onBar ? kBarBg : kItemBg, text);
    }
  }

  Kit& kit_;
  // Taken as they stand at the call: a hook that changes the caller's options changes nothing
  // for this list. Only the resize hook changes these.
  ListOptions s_;
  const std::vector<std::string>& items_;
  int itemLength_;
  int count_;
  std::vector<bool>* tags_;
  Layout l_;
  int bar_ = 1;
  int top_ = 1;
};

}  // namespace

ListPick PickFromList(Kit& kit, const ListOptions& options, const std::vector<std::string>& items,
                      int itemLength, int count, ListPlace from, std::vector<bool>* tags) {
  count = std::clamp(count, 0, std::min<int>(kMaxCount, static_cast<int>(items.size())));
  itemLength = std::max(0, itemLength);
  const bool cursorWasVisible = kit.screen.cursorVisible;
  kit.HideCursor();
  const ListPick pick = Picker(kit, options, items, itemLength, count, tags).Run(from);
  kit.screen.cursorVisible = cursorWasVisible;
  return pick;
}

}  // namespace inkpeek::ui
