#pragma once
// A system's own side of the terminal: its window's size, its keyboard, and its screen output.
// The policy above it (policy_terminal.h) decides what is shown when, and what a key is for.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen.h"
#include "screen/terminal.h"

namespace inkpeek::term {

struct WindowSize {
  int cols = kScreenCols;
  int rows = kScreenRows;
  bool operator==(const WindowSize&) const = default;
};

// What one wait on the system brought.
struct Happening {
  enum class Kind {
    kNothing,    // the wait's time is up, or the system's own slice of it
    kKey,        // `key` was typed
    kPasted,     // `pasted` was pasted, its characters as they came
    kResized,    // the window's size may have changed: Size() holds what it is now
    kStopAsked,  // a stop from outside: the terminal goes back to the shell while stopped
    kEnded,      // no more input can come; `exitCode` is what the program ends with
  };
  Kind kind = Kind::kNothing;
  Key key{};
  int exitCode = 0;
  std::u32string pasted{};
};

// What a wait looks out for. Keys not taken stay with the system, in order.
enum class Listen {
  kKeys,     // keys, size changes, stops and the end
  kNoKeys,   // size changes, stops and the end
  kEndOnly,  // only the end: the terminal is a child program's or given back
};

class Device {
 public:
  virtual ~Device() = default;

  // The window's size as last read (at the start, at a kResized, in TakeBack).
  virtual WindowSize Size() const = 0;
  // Waits at most `ms` milliseconds (no limit when negative) for something of `listen`; it may
  // come back with kNothing sooner, so that it is asked again.
  virtual Happening Wait(int ms, Listen listen) = 0;
  // A steady clock in milliseconds.
  virtual std::int64_t Milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // Turns what the window shows into `screen`, drawing only what differs from what it shows.
  virtual void Draw(const Screen& screen) = 0;
  // Nothing is known of what the window shows: the next Draw draws every cell.
  virtual void Invalidate() = 0;
  // A cleared window with `text` from its top-left, wrapped at its right edge, and no cursor.
  virtual void ShowNotice(std::string_view text) = 0;
  virtual void Ring() = 0;

  // The terminal as the shell left it, for a child program.
  virtual void Release() = 0;
  // Taken back after the child: the size read again, nothing known of what the window shows.
  virtual void TakeBack() = 0;
  // After a kStopAsked with the terminal released: stops the program until it is continued.
  virtual void StopHere() = 0;
  // Given back for good. `released`: it is a child program's already, so that only what the
  // program itself took over (signal handlers, a wait for the end) is handed back.
  virtual void Leave(bool released) = 0;
};

}  // namespace inkpeek::term
