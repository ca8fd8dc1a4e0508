#pragma once
// What the fuzz targets share: a terminal that does nothing, and the check that the console
// cursor never leaves its window.
#include <cstdlib>
#include <optional>

#include "app/app.h"
#include "screen/terminal.h"

namespace inkpeek::fuzz {

class NullTerminal : public Terminal {
 public:
  void Present(const Screen&) override {}
  Key ReadKey() override { throw InputEnded{}; }
  std::optional<Key> ReadKeyWithin(int ms) override {
    if (ms == 0) return std::nullopt;
    throw InputEnded{};
  }
  KeyOrPaste ReadKeyOrPaste() override { throw InputEnded{}; }
  void Pause(int) override {}
  void Bell() override {}
  void Suspend() override {}
  void Resume() override {}
  void Restore() override {}
};

inline void AbortUnlessCursorInsideWindow(const App& app) {
  const ui::Console& console = app.kit.console;
  const Screen& screen = app.kit.screen;
  if (screen.cursorX < console.WindowLeft() || screen.cursorX > console.WindowRight() ||
      screen.cursorY < console.WindowTop() || screen.cursorY > console.WindowBottom())
    std::abort();
  if (!screen.Inside(screen.cursorX, screen.cursorY)) std::abort();
}

}  // namespace inkpeek::fuzz
