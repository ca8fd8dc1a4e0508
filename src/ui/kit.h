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
// shifted, Ctrl and Alt function keys and the Alt digits); it skips the others.
bool GetKeyTakes(Key key);

class Kit {
 public:
  static constexpr int kMaxSavedWindows = 10;

  explicit Kit(Terminal& terminal);
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  Terminal& terminal() { return terminal_; }

  // Texts are cut to 80 characters and run on past column 80 into the next row; the cursor
  // is left alone.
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
  // OpenWindow over the text's box, the text, a key, CloseWindow.
  void MessageBox(int x, int y, int fg, int bg, int style, std::string_view text);

  void HideCursor() { screen.cursorVisible = false; }
  void ShowCursor() { screen.cursorVisible = true; }
  // The start-up screen mode again: cleared, cursor back, terminal restored.
  void RestoreScreenMode();

  Key ReadKey();  // one whole DOS pair
  Key GetKey();   // the next key that GetKeyTakes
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
  Terminal& terminal_;
  std::vector<SavedWindow> windows_;
};

// PadRight(S, Width, Ch): S cut or filled with Ch to Width.
std::string PadRight(std::string_view s, int width, char ch);
// The last N characters of S, or S when it is shorter.
std::string LastChars(int n, std::string_view s);
// Ch removed from S: 'L' leading, 'R' trailing, 'B' both, 'A' all.
std::string StripChar(char where, char ch, std::string_view s);

}  // namespace inkpeek::ui
