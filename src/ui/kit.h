#pragma once
// The text-window kit: absolute writes into the cell screen, saved windows with frames and
// shadows, message boxes and key reading through the one terminal seam.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/terminal.h"
#include "ui/colours.h"
#include "ui/console.h"

namespace inkpeek::ui {

// Whether GetKey gives this key: every ordinary key and the extended keys the kit knows
// (back-tab, the Alt keys, F1-F10, the cursor and editing keys but the keypad's centre, the
// shifted, Ctrl and Alt function keys and the Alt digits); it skips the others. kResizedKey is
// given only to a screen that watches for it (ResizeWatch).
bool GetKeyTakes(Key key);

class Kit {
 public:
  static constexpr int kMaxSavedWindows = 10;

  explicit Kit(Terminal& terminal);
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  Terminal& terminal() { return terminal_; }

  // The window's size as a screen can use it: at least 80 x 24.
  ScreenSize WindowSize();

  // Texts are cut to the screen's width and run on past its last column into the next row; the
  // cursor is left alone.
  void WriteAt(int x, int y, int fg, int bg, std::string_view text);
  void WriteAttr(int x, int y, std::uint8_t attr, std::string_view text);
  void WriteCentred(int y, int fg, int bg, std::string_view text);
  void WriteBetween(int x1, int x2, int y, int fg, int bg, std::string_view text);
  // At the cursor in `attr`; the cursor then moves behind the text unless that lies past 80.
  void WriteAtCursor(std::string_view text, std::uint8_t attr);
  void FillArea(int x1, int y1, int x2, int y2, int fg, int bg, std::uint8_t ch);
  void DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg, int style);

  // Saves the region (with its shadow), the cursor position and shape, then draws a frame of
  // `style` with a blank inside. Past ten saved windows the window is drawn unsaved.
  void OpenWindow(int x1, int y1, int x2, int y2, int fg, int bg, int style);
  void CloseWindow();
  int SavedWindows() const { return static_cast<int>(windows_.size()); }
  // OpenWindow over the text's box, the text, a key, CloseWindow. `x` and `y` are on the 80 x 25
  // layout, which stands in the middle of a bigger screen.
  void MessageBox(int x, int y, int fg, int bg, int style, std::string_view text);

  void HideCursor() { screen.cursorVisible = false; }
  void ShowCursor() { screen.cursorVisible = true; }
  // The start-up screen mode again: cleared, cursor back, terminal restored.
  void RestoreScreenMode();

  Key ReadKey();  // one whole DOS pair; a paste meanwhile is dropped with one bell
  Key GetKey();   // the next key that GetKeyTakes
  // One whole DOS pair, or text pasted: for a reader that puts the text into a line.
  KeyOrPaste ReadKeyOrPaste();
  // One whole DOS pair if one comes within `ms` milliseconds (0: only one already typed).
  std::optional<Key> ReadKeyWithin(int ms);
  void Pause(int ms);
  void Present();

  Screen screen;
  Console console;
  int shadowColour = Fg(Role::kShadow);
  bool mouseEnabled = false;

 private:
  struct SavedWindow {
    int x1, y1, x2, y2;
    std::vector<Cell> cells;
    int cursorX, cursorY, cursorShape;
    bool cursorVisible;
  };
  friend class ResizeWatch;
  friend class ResizePause;
  bool TakesResize() const { return resizeDepth_ == SavedWindows() && !resizePaused_; }
  // A resize the screen below an open window is told of once that window has closed.
  bool HoldResize();

  Terminal& terminal_;
  std::vector<SavedWindow> windows_;
  int resizeDepth_ = -1;  // the open windows of the screen that watches for resizes
  bool resizePending_ = false;
  bool resizePaused_ = false;
};

// While it lives, the key reads of the screen that made it (with as many windows open as then)
// give kResizedKey after the window changed size; reads in windows
// opened over it do not, and it is told once they have closed. Other screens keep their fixed
// layout, which the terminal places in the window itself. A screen that starts watching on a
// screen of another size than the window's (the window changed while a box stood between two
// of its passes) is told at its first read, before anything is drawn at the old size.
class ResizeWatch {
 public:
  explicit ResizeWatch(Kit& kit) : kit_(kit), before_(kit.resizeDepth_) {
    kit.resizeDepth_ = kit.SavedWindows();
    if (!(kit.screen.Size() == kit.WindowSize())) kit.resizePending_ = true;
  }
  ~ResizeWatch() { kit_.resizeDepth_ = before_; }
  ResizeWatch(const ResizeWatch&) = delete;
  ResizeWatch& operator=(const ResizeWatch&) = delete;

 private:
  Kit& kit_;
  int before_;
};

// While it lives, a reader that the watching screen calls without opening a window (a field on
// its status row) is not given the resize: the screen is told once it reads keys again.
class ResizePause {
 public:
  explicit ResizePause(Kit& kit) : kit_(kit), before_(kit.resizePaused_) {
    kit.resizePaused_ = true;
  }
  ~ResizePause() { kit_.resizePaused_ = before_; }
  ResizePause(const ResizePause&) = delete;
  ResizePause& operator=(const ResizePause&) = delete;

 private:
  Kit& kit_;
  bool before_;
};

// The kit's screen at another size while it lives (the whole window, or the fixed 80 x 25 for
// a screen of fixed size called from one that fills the window), blank, with the console's
// window on all of it. Afterwards the screen has its old size again, cleared in the console's
// colour, as a screen that ends leaves it.
class ScreenScope {
 public:
  ScreenScope(Kit& kit, ScreenSize size);
  ~ScreenScope();
  ScreenScope(const ScreenScope&) = delete;
  ScreenScope& operator=(const ScreenScope&) = delete;

  // The screen at `size` again, blank, when it is not of that size; true when it changed.
  bool Fit(ScreenSize size);

 private:
  Kit& kit_;
  ScreenSize before_;
};

// PadRight(S, Width, Ch): S cut or filled with Ch to Width.
std::string PadRight(std::string_view s, int width, char ch);
// The last N characters of S, or S when it is shorter.
std::string LastChars(int n, std::string_view s);
// Ch removed from S: 'L' leading, 'R' trailing, 'B' both, 'A' all.
std::string StripChar(char where, char ch, std::string_view s);

}  // namespace inkpeek::ui
