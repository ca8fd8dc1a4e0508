#include "ui/list_picker.h"

#include <algorithm>
#include <string_view>

#include "screen/ascii.h"
#include "ui/colours.h"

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

std::string_view Cut(const std::string& item, int itemLength) {
  return std::string_view(item).substr(0, static_cast<std::size_t>(itemLength));
}

Layout ListLayout(const ListSettings& s, const std::vector<std::string>& items, int itemLength,
                  int count) {
  Layout l{};
  l.tagColumn = s.tagging;
  const int extra = 2 + (l.tagColumn ? 1 : 0);  // the two marks and the tag
  int width = 0;
  for (int i = 0; i < count; ++i)
    width = std::max(width, static_cast<int>(Cut(items[i], itemLength).size()));
  l.itemWidth = std::min(width, kScreenCols - 2 - extra);
  l.shown = std::clamp(std::min(s.rows, count), 1, kScreenRows - 2);
  const int boxWidth = l.itemWidth + extra + 2;
  const int boxHeight = l.shown + 2;
  l.x1 = (kScreenCols - boxWidth) / 2 + 1;
  l.x2 = l.x1 + boxWidth - 1;
  l.y1 = s.topRow > 0 ? s.topRow : (kScreenRows - boxHeight) / 2 + 1;
  l.y1 = std::clamp(l.y1, 1, kScreenRows - boxHeight + 1);
  l.y2 = l.y1 + boxHeight - 1;
  return l;
}

// The first upper-case letter of the item as shown, or 0.
char FirstCapital(std::string_view text) {
  for (char c : text)
    if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

// The letter of a key in upper case, or 0 for any other key.
char KeyLetter(int code) {
  if (code < 0 || code > 127) return 0;
  const char upper = AsciiUpper(static_cast<char>(code));
  return upper >= 'A' && upper <= 'Z' ? upper : 0;
}

class Picker {
 public:
  Picker(Kit& kit, const ListSettings& settings, const std::vector<std::string>& items,
         int itemLength, int count, std::vector<bool>* tags)
      : kit_(kit),
        s_(settings),
        items_(items),
        itemLength_(itemLength),
        count_(count),
        tags_(tags),
        l_(ListLayout(settings, items, itemLength, count)) {
    if (tags_ && static_cast<int>(tags_->size()) < count_)
      tags_->resize(static_cast<std::size_t>(count_), false);
  }

  // Whether the hook stopped the list on the last key.
  bool Run() {
    bool stopped = false;
    kit_.FillArea(l_.x1 + 1, l_.y1 + 1, l_.x2 - 1, l_.y2 - 1, kItemFg, kItemBg, ' ');
    kit_.DrawFrame(l_.x1, l_.y1, l_.x2, l_.y2, kBoxFg, kBoxBg, 1);
    if (count_ == 0) {
      int key = kit_.GetKey();
      return s_.keyHook && s_.keyHook(key, 0) == ListAction::kStop;
    }
    bar_ = std::clamp(kit_.ListCurrentItem, 1, count_);
    top_ = std::clamp(kit_.ListTopItem, 1, MaxTop());
    KeepBarShown();
    for (;;) {
      DrawRows();
      Save();
      int key = kit_.GetKey();
      stopped = s_.keyHook && s_.keyHook(key, bar_) == ListAction::kStop;
      if (stopped && key != kKeyEnter) break;
      if (key == kKeyEnter || key == kKeyEsc) break;
      HandleKey(key);
    }
    Save();
    return stopped;
  }

 private:
  int MaxTop() const { return std::max(1, count_ - l_.shown + 1); }

  void KeepBarShown() {
    if (bar_ < top_) top_ = bar_;
    if (bar_ >= top_ + l_.shown) top_ = bar_ - l_.shown + 1;
    top_ = std::clamp(top_, 1, MaxTop());
  }

  void Save() {
    kit_.ListCurrentItem = bar_;
    kit_.ListTopItem = top_;
  }

  void HandleKey(int key) {
    const bool allFit = count_ <= l_.shown;
    switch (key) {
      case kKeyUp:
        if (bar_ > 1)
          --bar_;
        else if (allFit)
          bar_ = count_;
        break;
      case kKeyDown:
        if (bar_ < count_)
          ++bar_;
        else if (allFit)
          bar_ = 1;
        break;
      case kKeyPgUp:
        bar_ = std::max(1, bar_ - l_.shown);
        top_ = std::max(1, top_ - l_.shown);
        break;
      case kKeyPgDn:
        bar_ = std::min(count_, bar_ + l_.shown);
        top_ = std::min(MaxTop(), top_ + l_.shown);
        break;
      case kKeyHome:
        bar_ = 1;
        break;
      case kKeyEnd:
        bar_ = count_;
        break;
      case ' ':
        if (s_.tagging && tags_) {
          auto&& tag = (*tags_)[static_cast<std::size_t>(bar_ - 1)];
          tag = !tag;
        }
        break;
      default:
        if (const char letter = KeyLetter(key)) JumpTo(letter);
        break;
    }
    KeepBarShown();
  }

  // The next item after the bar, wrapping, whose first capital is `letter`.
  void JumpTo(char letter) {
    for (int step = 1; step <= count_; ++step) {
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
  const ListSettings& s_;
  const std::vector<std::string>& items_;
  int itemLength_;
  int count_;
  std::vector<bool>* tags_;
  Layout l_;
  int bar_ = 1;
  int top_ = 1;
};

}  // namespace

void ResetListSettings(Kit& kit) {
  kit.list = ListSettings{};
}

bool PickFromList(Kit& kit, const std::vector<std::string>& items, int itemLength, int count,
                  std::vector<bool>* tags) {
  // Settings are taken as they stand at the call: a hook that changes kit.list changes nothing
  // for this list.
  const ListSettings settings = kit.list;
  count = std::clamp(count, 0, std::min<int>(kMaxCount, static_cast<int>(items.size())));
  itemLength = std::max(0, itemLength);
  const bool cursorWasVisible = kit.screen.cursorVisible;
  kit.HideCursor();
  const bool stopped = Picker(kit, settings, items, itemLength, count, tags).Run();
  kit.screen.cursorVisible = cursorWasVisible;
  ResetListSettings(kit);
  return stopped;
}

}  // namespace inkpeek::ui
