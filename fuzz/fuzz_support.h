#pragma once
// What the fuzz targets share: a terminal that does nothing, and the check that the console
// cursor never leaves its window.
#include <cstdlib>

#include "app/app.h"
#include "ui/terminal.h"

namespace inkpeek::fuzz {

class NullTerminal : public ui::Terminal {
 public:
  void Present(const ui::Screen&) override {}
  ui::Key ReadKey() override { throw ui::InputEnded{}; }
  void Pause(int) override {}
  void Bell() override {}
  void Suspend() override {}
  void Resume() override {}
  void Restore() override {}
};

inline void AbortUnlessCursorInsideWindow(const App& app) {
  const ui::Console& console = app.kit.console;
  const ui::Screen& screen = app.kit.screen;
  if (screen.cursorX < console.WindowLeft() || screen.cursorX > console.WindowRight() ||
      screen.cursorY < console.WindowTop() || screen.cursorY > console.WindowBottom())
    std::abort();
  if (!ui::Screen::Inside(screen.cursorX, screen.cursorY)) std::abort();
}

}  // namespace inkpeek::fuzz
