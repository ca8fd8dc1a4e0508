#pragma once
// The one seam to the outside: a real terminal (terminfo) or a scripted one in tests.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "screen/screen.h"

namespace inkpeek {

// A key as the DOS keyboard gives it: an ordinary character with scan 0 unused,
// or ch == 0 and the scan code of an extended key.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

// Handed out by ReadKey, ReadKeyWithin and ReadKeyOrPaste once after the window changed size,
// before the keys typed after it; WindowSize() then holds the new size. No keyboard sends a scan
// code of 254.
inline constexpr Key kResizedKey{0, 254};

// What a reader that takes pasted text gets: a key, or text pasted into the terminal (as
// PastedText makes it: code page 437 glyphs only).
struct KeyOrPaste {
  Key key{};  // the key typed, unless `pasted`
  bool pasted = false;
  std::string text{};  // what was pasted
};

// Thrown from ReadKey when input can no longer come (terminal gone, a terminating signal,
// a script run out). The program unwinds to main, restores the terminal and exits with the code.
struct InputEnded {
  int exitCode = 1;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void Present(const Screen& screen) = 0;
  // Keys only: text pasted meanwhile is dropped with one bell, so that no screen can take
  // pasted bytes for keys (a line of text ending in Enter, say).
  virtual Key ReadKey() = 0;
  // Waits at most `ms` milliseconds for a key (0: only a key already typed) and gives nothing
  // when none came; text pasted meanwhile is dropped with one bell, as in ReadKey. Time passes
  // without a key only here and in Pause, so that a screen can watch something outside (a file
  // growing) without a thread.
  virtual std::optional<Key> ReadKeyWithin(int ms) = 0;
  // A key, or text pasted: only a reader that puts the text into a line asks for it.
  virtual KeyOrPaste ReadKeyOrPaste() = 0;
  // A steady clock in milliseconds, to tell how long a piece of work has taken so far.
  virtual std::int64_t Milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  virtual void Pause(int ms) = 0;
  // The size of the window the screen is shown in: at least 80 x 24 while it is shown.
  virtual ScreenSize WindowSize() { return {}; }
  virtual void Bell() = 0;
  virtual void Suspend() = 0;  // hand the terminal to a child program
  virtual void Resume() = 0;   // take it back; the next Present draws everything
  virtual void Restore() = 0;  // leave for good: the shell prompt comes back on a clean screen
};

}  // namespace inkpeek
