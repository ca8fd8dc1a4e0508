#pragma once
// Runs a program in a pseudo-terminal and reads its screen through libvterm, the way a sysop's
// terminal would show it. Waits poll with generous timeouts; nothing here asserts on time.
#include <vterm.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/escape_scan.h"

namespace inkpeek::testing {

inline constexpr int kPtyTimeoutMs = 10000;

// The colours of one cell. `fgIndex`/`bgIndex` are the palette indexes the program chose (-1 for
// the terminal's default colour or a direct RGB colour); `fg`/`bg` the DOS colour numbers they
// show (the bright half for a bold foreground of index 0-7), -1 when there is none.
struct CellColours {
  int fgIndex = -1;
  int bgIndex = -1;
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// Curses/ANSI colour number 0-15 to the DOS colour number (the two orders swap 1/4 and 3/6).
int AnsiToDosColour(int index);

struct PtyOptions {
  std::vector<std::string> argv;
  std::string workDir;
  int cols = 80;
  int rows = 25;
  // "NAME=value" entries that replace inherited ones. TERM=xterm-256color and a UTF-8 locale are
  // set unless given here; COLUMNS, LINES and ESCDELAY are never inherited.
  std::vector<std::string> env;
  // Start with SIGHUP ignored, as under nohup.
  bool ignoreHangUp = false;
};

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // False when the pseudo-terminal could not be made; Error() says why.
  bool Started() const { return pid_ > 0; }
  const std::string& Error() const { return error_; }

  // Bytes as typed: they reach the program unchanged.
  void SendKeys(std::string_view bytes);
  // A key as this terminal encodes it for the modes the program has set (keypad mode etc.).
  void SendKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void SendChar(char32_t ch, VTermModifier mod = VTERM_MOD_NONE);

  // Reads what the program writes until `done` holds or the time is up; says whether it held.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kPtyTimeoutMs);
  // `text` (UTF-8) appears somewhere on the screen.
  bool WaitForText(std::string_view text, int timeoutMs = kPtyTimeoutMs);
  // Reads whatever arrives during `ms` milliseconds.
  void Pump(int ms);

  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  // Row 1..Rows() as UTF-8 or as code points, one per column (a blank cell is a space).
  std::string RowText(int row) const;
  std::u32string RowCodePoints(int row) const;
  // The whole screen, one line per row, for failure messages.
  std::string ScreenText() const;
  // The first row (1-based) holding `text`, or 0.
  int FindRow(std::string_view text) const;
  // Column x, row y, both 1-based.
  char32_t CharAt(int x, int y) const;
  CellColours ColoursAt(int x, int y) const;
  // Cursor position, 1-based.
  int CursorX() const { return cursorCol_ + 1; }
  int CursorY() const { return cursorRow_ + 1; }

  // Bytes another program writes to this terminal (the shell while the program is stopped):
  // they change the screen and never reach the program.
  void WriteToScreen(std::string_view bytes);

  // New window size: the program gets SIGWINCH from the kernel.
  void Resize(int cols, int rows);
  void Signal(int signo);
  // Closes the terminal under the program, as when the sysop's connection drops.
  void HangUp();
  // The exit code (128 + signal number when killed), or nothing if it is still running.
  std::optional<int> WaitExit(int timeoutMs = kPtyTimeoutMs);

  // Everything the program wrote to the terminal, byte for byte.
  const std::string& RawOutput() const { return raw_; }
  std::size_t BytesReceived() const { return raw_.size(); }
  // Terminal state as the program left it (the alternate screen, the cursor's visibility).
  bool AltScreen() const { return altScreen_; }
  bool CursorVisible() const { return cursorVisible_; }

 private:
  static int OnSetTermProp(VTermProp prop, VTermValue* val, void* user);
  static int OnMoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user);
  static void OnOutput(const char* bytes, size_t len, void* user);
  void WriteToProgram(std::string_view bytes);
  void FlushReplies();
  std::string ExpandRepeats(std::string_view bytes);
  bool ReadAvailable();
  bool Reap(bool wait);

  int pid_ = -1;
  int master_ = -1;
  bool eof_ = false;
  std::optional<int> exitCode_;
  std::string error_;
  int cols_;
  int rows_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  std::string raw_;
  std::string replies_;  // what the emulated terminal answers or sends for keys
  // For the repeat sequence (CSI n b), which this libvterm lacks.
  EscapeScan scan_;
  bool flushing_ = false;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  int cursorRow_ = 0;
  int cursorCol_ = 0;
};

// A scratch copy of a directory, removed again when the object goes.
class ScratchDir {
 public:
  // Copies `source` (recursively) into a fresh temporary directory; an empty source gives an
  // empty directory.
  explicit ScratchDir(const std::string& source = "");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace inkpeek::testing
