#pragma once
// The terminal as the program sees it, the same on every system: the screen drawn only in a
// window big enough for it (a notice naming the size needed otherwise), keys typed at the notice
// kept for the screen's return, the bell at most once a key, pasted text handed only to a reader
// that asks for it, and the terminal handed to a child program and taken back. The window's size
// and what it means for the screen are decided here alone; the system's side (device.h) only reads
// the keys and writes the window.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "screen/screen.h"
#include "screen/terminal.h"
#include "term/device.h"

namespace inkpeek::term {

// The smallest window the screen is drawn in.
inline constexpr WindowSize kNeeded{kMinCols, kMinRows};

// Keys typed (and text pasted) at the size notice wait for the screen to come back; past this
// many (something pouring bytes in) the rest are dropped. A system's own batch of keys keeps
// the same bound.
inline constexpr std::size_t kMaxHeldKeys = 4096;

// Ctrl-L: whatever the window shows is drawn again from the last screen (or the notice).
inline constexpr Key kRedrawKey{12, 0};

bool Fits(WindowSize window);
// What the window shows while it is too small.
std::string SizeNotice(WindowSize window);
// `screen` as a window of `window`'s size shows it: a smaller screen in the middle on its
// surround, a bigger one cut at the right and the bottom (a screen of fixed size loses its last
// row in a window of 24 rows). The cursor and the scroll hints move with it.
Screen Placed(const Screen& screen, WindowSize window);

class PolicyTerminal final : public Terminal {
 public:
  explicit PolicyTerminal(std::unique_ptr<Device> device);
  ~PolicyTerminal() override;
  PolicyTerminal(const PolicyTerminal&) = delete;
  PolicyTerminal& operator=(const PolicyTerminal&) = delete;

  void Present(const Screen& screen) override;
  Key ReadKey() override;
  std::optional<Key> ReadKeyWithin(int ms) override;
  KeyOrPaste ReadKeyOrPaste() override;
  std::int64_t Milliseconds() override { return device_->Milliseconds(); }
  void Pause(int ms) override;
  void Bell() override;
  void Suspend() override;
  void Resume() override;
  void Restore() override;
  ScreenSize WindowSize() override;

 private:
  bool Active() const { return !restored_ && !suspended_; }
  void Draw();
  void ShowNotice();
  void ShowForSize();
  void HandleResize();
  void StopHere();
  void TakeBack();
  void RedrawIfStale();
  std::optional<KeyOrPaste> NextInput(std::optional<std::int64_t> deadline, bool takesPaste);
  std::optional<Key> NextKey(std::optional<std::int64_t> deadline);
  bool Ignored(const KeyOrPaste& input, bool takesPaste);
  KeyOrPaste Taken(KeyOrPaste input);

  std::unique_ptr<Device> device_;
  Screen last_;  // what the program last presented
  bool presented_ = false;
  // What the window shows is not `last_` (the start, a resize, the notice, back from a child):
  // the next key read draws it.
  bool stale_ = true;
  bool showingNotice_ = false;
  bool suspended_ = false;
  bool restored_ = false;
  // A file full of BEL bytes must not ring the terminal hundreds of times: one bell a key.
  bool rangSinceKey_ = false;
  // Typed or pasted at the size notice, handed out once the screen is back.
  std::deque<KeyOrPaste> held_;
  // The window's size as the program was last told it: a key read after the window changed
  // size is the resize first.
  term::WindowSize told_;
  Screen placed_;  // last_ as placed in a window of another size
};

}  // namespace inkpeek::term
