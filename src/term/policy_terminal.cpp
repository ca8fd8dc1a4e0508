#include "term/policy_terminal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

#include "screen/pasted_text.h"

namespace inkpeek::term {

bool Fits(WindowSize window) {
  return window.cols >= kNeeded.cols && window.rows >= kNeeded.rows;
}

std::string SizeNotice(WindowSize window) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Inkpeek needs %dx%d; this terminal is %dx%d. Enlarge the window to continue.",
                kNeeded.cols, kNeeded.rows, window.cols, window.rows);
  return text;
}

Screen Placed(const Screen& screen, WindowSize window) {
  const int cols = std::max(window.cols, 1);
  const int rows = std::max(window.rows, 1);
  const int dx = std::max(0, (cols - screen.Cols()) / 2);
  const int dy = std::max(0, (rows - screen.Rows()) / 2);
  Screen out(cols, rows);
  out.Clear(screen.surround);
  out.surround = screen.surround;
  for (int y = 1; y <= screen.Rows() && y + dy <= rows; ++y)
    for (int x = 1; x <= screen.Cols() && x + dx <= cols; ++x)
      out.Put(x + dx, y + dy, screen.At(x, y));
  out.cursorX = screen.cursorX + dx;
  out.cursorY = screen.cursorY + dy;
  out.cursorShape = screen.cursorShape;
  out.cursorVisible = screen.cursorVisible && out.Inside(out.cursorX, out.cursorY);
  for (ScrollHint h : screen.scrollHints) {
    h.top += dy;
    h.bottom = std::min(h.bottom + dy, rows);
    if (h.top < h.bottom) out.scrollHints.push_back(h);
  }
  return out;
}

PolicyTerminal::PolicyTerminal(std::unique_ptr<Device> device)
    : device_(std::move(device)), told_(device_->Size()) {}

PolicyTerminal::~PolicyTerminal() {
  Restore();
}

void PolicyTerminal::Draw() {
  const term::WindowSize window = device_->Size();
  if (last_.Cols() == window.cols && last_.Rows() == window.rows) {
    device_->Draw(last_);
  } else {
    placed_ = Placed(last_, window);
    device_->Draw(placed_);
  }
  stale_ = false;
}

ScreenSize PolicyTerminal::WindowSize() {
  const term::WindowSize window = device_->Size();
  return {window.cols, window.rows};
}

void PolicyTerminal::ShowNotice() {
  showingNotice_ = true;
  stale_ = true;
  device_->ShowNotice(SizeNotice(device_->Size()));
}

// The notice in a window too small, else the screen (once one has been presented).
void PolicyTerminal::ShowForSize() {
  if (!Fits(device_->Size())) {
    ShowNotice();
    return;
  }
  showingNotice_ = false;
  if (presented_) Draw();
}

void PolicyTerminal::Present(const Screen& screen) {
  if (restored_) return;
  last_ = screen;
  presented_ = true;
  // A child program has the terminal: the screen comes back with Resume.
  if (suspended_) return;
  ShowForSize();
}

// Terminals reflow on a resize, so everything is drawn again at the new size.
void PolicyTerminal::HandleResize() {
  device_->Invalidate();
  stale_ = true;
  ShowForSize();
}

// A stop from outside gives the shell its terminal back for as long as the program stands
// still; the window may have changed meanwhile.
void PolicyTerminal::StopHere() {
  Suspend();
  device_->StopHere();
  TakeBack();
  HandleResize();
}

void PolicyTerminal::RedrawIfStale() {
  if (stale_ && presented_ && !showingNotice_ && Fits(device_->Size())) Draw();
}

// A paste that reaches a reader of keys alone is no key at all: it is dropped, with one bell
// so that the sysop hears it went nowhere.
bool PolicyTerminal::Ignored(const KeyOrPaste& input, bool takesPaste) {
  if (!input.pasted || takesPaste) return false;
  rangSinceKey_ = false;
  Bell();
  return true;
}

// The next key (or paste, for a reader that takes one), or nothing once `deadline` has passed;
// without one it waits as long as it takes. Size changes and stops are handled meanwhile.
std::optional<KeyOrPaste> PolicyTerminal::NextInput(std::optional<std::int64_t> deadline,
                                                    bool takesPaste) {
  for (;;) {
    // A screen that fills the window lays itself out again before it takes the next key.
    if (!showingNotice_ && !(device_->Size() == told_)) {
      told_ = device_->Size();
      return Taken(KeyOrPaste{kResizedKey});
    }
    while (!showingNotice_ && !held_.empty()) {
      KeyOrPaste input = std::move(held_.front());
      held_.pop_front();
      if (!Ignored(input, takesPaste)) return Taken(std::move(input));
    }
    int ms = -1;
    if (deadline) {
      ms = static_cast<int>(
          std::clamp<std::int64_t>(*deadline - device_->Milliseconds(), 0, INT_MAX));
    }
    Happening got = device_->Wait(ms, Listen::kKeys);
    std::optional<KeyOrPaste> input;
    switch (got.kind) {
      case Happening::Kind::kEnded:
        throw InputEnded{got.exitCode};
      case Happening::Kind::kStopAsked:
        if (Active()) StopHere();
        break;
      case Happening::Kind::kResized:
        if (Active()) HandleResize();
        break;
      case Happening::Kind::kKey:
        // Ctrl-L asks for the whole window again (another program wrote over it, or the line
        // dropped bytes): the terminal's own business, never a key for a screen or a field.
        // It is drawn as after a resize.
        if (got.key.ch == kRedrawKey.ch) {
          if (Active()) HandleResize();
          break;
        }
        input = KeyOrPaste{got.key};
        break;
      case Happening::Kind::kPasted:
        input = KeyOrPaste{{}, true, PastedText(got.pasted)};
        break;
      case Happening::Kind::kNothing:
        break;
    }
    if (input) {
      // What is typed at the size notice would act on a screen the sysop cannot see: it
      // waits, in order, as a keyboard buffer keeps keys.
      if (showingNotice_) {
        if (held_.size() < kMaxHeldKeys) held_.push_back(std::move(*input));
      } else if (!Ignored(*input, takesPaste)) {
        return Taken(std::move(*input));
      }
    }
    if (deadline && device_->Milliseconds() >= *deadline) return std::nullopt;
  }
}

// The bell rings at most once a key, not once a wait: an input taken lets it ring again.
KeyOrPaste PolicyTerminal::Taken(KeyOrPaste input) {
  rangSinceKey_ = false;
  return input;
}

std::optional<Key> PolicyTerminal::NextKey(std::optional<std::int64_t> deadline) {
  std::optional<KeyOrPaste> input = NextInput(deadline, false);
  if (!input) return std::nullopt;
  return input->key;
}

Key PolicyTerminal::ReadKey() {
  if (restored_) throw InputEnded{1};
  rangSinceKey_ = false;
  RedrawIfStale();
  return *NextKey(std::nullopt);
}

std::optional<Key> PolicyTerminal::ReadKeyWithin(int ms) {
  if (restored_) throw InputEnded{1};
  RedrawIfStale();
  return NextKey(device_->Milliseconds() + std::max(ms, 0));
}

KeyOrPaste PolicyTerminal::ReadKeyOrPaste() {
  if (restored_) throw InputEnded{1};
  rangSinceKey_ = false;
  RedrawIfStale();
  return *NextInput(std::nullopt, true);
}

// Keys stay queued; the end cuts the pause short, and a resize or a stop is seen to at once.
void PolicyTerminal::Pause(int ms) {
  const std::int64_t until = device_->Milliseconds() + std::max(ms, 0);
  for (;;) {
    const std::int64_t left = std::max<std::int64_t>(until - device_->Milliseconds(), 0);
    const Happening got = device_->Wait(static_cast<int>(std::min<std::int64_t>(left, INT_MAX)),
                                        Active() ? Listen::kNoKeys : Listen::kEndOnly);
    if (got.kind == Happening::Kind::kEnded) return;
    if (got.kind == Happening::Kind::kStopAsked && Active()) StopHere();
    if (got.kind == Happening::Kind::kResized && Active()) HandleResize();
    if (got.kind == Happening::Kind::kNothing && device_->Milliseconds() >= until) return;
  }
}

void PolicyTerminal::Bell() {
  if (!Active() || rangSinceKey_) return;
  rangSinceKey_ = true;
  device_->Ring();
}

void PolicyTerminal::Suspend() {
  if (!Active()) return;
  device_->Release();
  suspended_ = true;
}

void PolicyTerminal::TakeBack() {
  device_->TakeBack();
  suspended_ = false;
  stale_ = true;
}

void PolicyTerminal::Resume() {
  if (restored_ || !suspended_) return;
  TakeBack();
  // The child may have seen the window change size; the screen itself comes with the next
  // Present or key read.
  if (!Fits(device_->Size())) {
    ShowNotice();
  } else {
    showingNotice_ = false;
  }
}

void PolicyTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  device_->Leave(suspended_);
}

}  // namespace inkpeek::term
