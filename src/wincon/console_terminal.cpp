#include "wincon/console_terminal.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "screen/cp437.h"
#include "term/policy_terminal.h"
#include "wincon/console_keys.h"

namespace inkpeek::wincon {
namespace {

// Exit codes of the ways out from outside, as the POSIX terminal gives them for its signals:
// a close, log-off or shutdown is SIGTERM's, Ctrl-Break SIGINT's.
constexpr int kEndedByClose = 128 + 15;
constexpr int kEndedByBreak = 128 + 2;

// How long one wait lasts before the window's size is looked at again.
constexpr DWORD kWaitSliceMs = 250;
// Reads that fail this many times in a row mean the console has gone.
constexpr int kMaxFailedReads = 3;
// How long the system is held off at a close, log-off or shutdown while the sysop's buffer is
// put back; it ends the process after about five seconds whatever we do.
constexpr DWORD kCloseWaitMs = 4000;

// Shared with the control handler, which the system runs on a thread of its own.
std::atomic<int> gEndCode{0};
std::atomic<bool> gChildRunning{false};
HANDLE gWake = nullptr;      // set when gEndCode is: wakes the key wait and the pause
HANDLE gReleased = nullptr;  // set once the sysop's buffer is back
HANDLE gInput = nullptr;

// A Ctrl-C typed on a terminal under Wine arrives as a control event and not as a key; it is
// put back into the input as the key it was, as the Windows console delivers it.
void InjectCtrlC() {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = TRUE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = 'C';
  key.wVirtualScanCode = 0x2E;
  key.uChar.UnicodeChar = 3;
  key.dwControlKeyState = LEFT_CTRL_PRESSED;
  DWORD written = 0;
  WriteConsoleInputW(gInput, &record, 1, &written);
}

BOOL WINAPI OnControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
      // While a child program runs the key is the child's, as SIGINT is on POSIX.
      if (!gChildRunning) InjectCtrlC();
      return TRUE;
    case CTRL_BREAK_EVENT:
      if (gChildRunning) return TRUE;
      gEndCode = kEndedByBreak;
      SetEvent(gWake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // With a child running the sysop's buffer is already the active one.
      if (gChildRunning) return FALSE;
      gEndCode = kEndedByClose;
      SetEvent(gWake);
      // The system ends the process as soon as this returns: the main thread first leaves
      // through its normal clean-up.
      WaitForSingleObject(gReleased, kCloseWaitMs);
      return TRUE;
    default:
      return FALSE;
  }
}

class ConsoleDevice final : public term::Device {
 public:
  ConsoleDevice(HANDLE input, HANDLE sysop, HANDLE ours, DWORD sysopMode);
  ~ConsoleDevice() override;

  term::WindowSize Size() const override { return {cols_, rows_}; }
  term::Happening Wait(int ms, term::Listen listen) override;
  void Draw(const Screen& screen) override;
  void Invalidate() override { ClearBuffer(); }
  void ShowNotice(std::string_view text) override;
  void Ring() override;
  void Release() override;
  void TakeBack() override;
  void StopHere() override {}  // the console has no stop from outside
  void Leave(bool released) override;

 private:
  void TakeOver();
  void ReadSize();
  bool SizeChanged();
  bool TakeResize() { return std::exchange(resized_, false); }
  void ClearBuffer();
  std::optional<term::Happening> Ended() const;
  void TakeInput();

  HANDLE in_;
  HANDLE sysop_;
  HANDLE ours_;
  DWORD sysopMode_;
  DWORD ourMode_;
  bool left_ = false;
  int cols_ = kScreenCols;
  int rows_ = kScreenRows;
  std::array<wchar_t, 256> glyphs_{};
  std::vector<CHAR_INFO> cells_;
  Screen shown_;  // what the buffer holds, when shownValid_
  bool shownValid_ = false;
  // The cursor as last set: -1 not known.
  int cursorX_ = -1;
  int cursorY_ = -1;
  int cursorVisible_ = -1;
  int cursorShape_ = -1;
  int failedReads_ = 0;
  // The keys one read of the console brought, handed out one at a time, and whether the
  // window's size changed among them (seen before them).
  std::deque<Key> keys_;
  bool resized_ = false;
};

ConsoleDevice::ConsoleDevice(HANDLE input, HANDLE sysop, HANDLE ours, DWORD sysopMode)
    : in_(input), sysop_(sysop), ours_(ours), sysopMode_(sysopMode) {
  for (int b = 0; b < 256; ++b) {
    glyphs_[b] = static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(b)));
  }
  // Every key as a key event: no line editing, no echo, Ctrl-C a key, resizes reported. The
  // sysop's choice of Quick Edit (selecting with the mouse) and insert mode is kept.
  ourMode_ = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
             (sysopMode_ & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE));
  TakeOver();
}

ConsoleDevice::~ConsoleDevice() {
  // Left already unless the policy above never got it.
  if (!left_) Leave(false);
  CloseHandle(ours_);
  CloseHandle(sysop_);
}

void ConsoleDevice::TakeOver() {
  SetConsoleMode(in_, ourMode_);
  // Wine's console on a terminal puts the terminal into its raw mode only once input is asked
  // for; until then keys typed (at the title screen) would be echoed over our screen.
  INPUT_RECORD record{};
  DWORD peeked = 0;
  PeekConsoleInputW(in_, &record, 1, &peeked);
  SetConsoleActiveScreenBuffer(ours_);
  ReadSize();
  ClearBuffer();
}

// The window's size, and our buffer made exactly that size, so that it has no scroll bars and
// the screen's top-left is the window's.
void ConsoleDevice::ReadSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(ours_, &info)) return;
  const int cols = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (cols <= 0 || rows <= 0) return;
  if (info.srWindow.Left != 0 || info.srWindow.Top != 0) {
    SMALL_RECT window{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(ours_, TRUE, &window);
  }
  if (info.dwSize.X != cols || info.dwSize.Y != rows) {
    SetConsoleScreenBufferSize(ours_, COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)});
  }
  cols_ = cols;
  rows_ = rows;
}

bool ConsoleDevice::SizeChanged() {
  const term::WindowSize before = Size();
  ReadSize();
  return Size() != before;
}

// Blanks the whole buffer, the part beyond 80 x 25 of a larger window included.
void ConsoleDevice::ClearBuffer() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(ours_, &info)) {
    const DWORD count = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(ours_, L' ', count, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(ours_, 0x07, count, COORD{0, 0}, &done);
  }
  shownValid_ = false;
  cursorX_ = cursorY_ = cursorVisible_ = cursorShape_ = -1;
}

// Writes the rectangle around every cell that differs from what the buffer holds, then the
// cursor. The attribute byte is the console's own except bit 7: the console would show blink as
// a bright background, which changes the picture, so blink is left out.
void ConsoleDevice::Draw(const Screen& wanted) {
  const int cols = wanted.Cols();
  const int rows = wanted.Rows();
  if (shownValid_ && !(shown_.Size() == wanted.Size())) shownValid_ = false;
  cells_.resize(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
  int left = cols, right = -1, top = rows, bottom = -1;
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= cols; ++x) {
      if (shownValid_ && wanted.At(x, y) == shown_.At(x, y)) continue;
      left = std::min(left, x - 1);
      right = std::max(right, x - 1);
      top = std::min(top, y - 1);
      bottom = std::max(bottom, y - 1);
    }
  }
  if (right >= 0) {
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        const Cell& c = wanted.At(x + 1, y + 1);
        CHAR_INFO& out = cells_[static_cast<std::size_t>(y * cols + x)];
        out.Char.UnicodeChar = glyphs_[c.ch];
        out.Attributes = static_cast<WORD>(c.attr & 0x7F);
      }
    }
    SMALL_RECT region{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
                      static_cast<SHORT>(bottom)};
    WriteConsoleOutputW(ours_, cells_.data(),
                        COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)},
                        COORD{static_cast<SHORT>(left), static_cast<SHORT>(top)}, &region);
  }
  shown_ = wanted;
  shown_.scrollHints.clear();
  shownValid_ = true;

  const int visible = wanted.cursorVisible ? 1 : 0;
  const int shape = wanted.cursorShape == 1 ? 1 : 0;
  if (visible && (wanted.cursorX != cursorX_ || wanted.cursorY != cursorY_)) {
    const int x = std::clamp(wanted.cursorX, 1, cols) - 1;
    const int y = std::clamp(wanted.cursorY, 1, rows) - 1;
    SetConsoleCursorPosition(ours_, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
    cursorX_ = wanted.cursorX;
    cursorY_ = wanted.cursorY;
  }
  if (visible != cursorVisible_ || (visible && shape != cursorShape_)) {
    CONSOLE_CURSOR_INFO info{static_cast<DWORD>(shape == 1 ? 100 : 25), visible ? TRUE : FALSE};
    SetConsoleCursorInfo(ours_, &info);
    cursorVisible_ = visible;
    cursorShape_ = shape;
  }
}

void ConsoleDevice::ShowNotice(std::string_view text) {
  ClearBuffer();
  // Wrapped at the window's width, as many rows as it has.
  const std::size_t width = static_cast<std::size_t>(std::max(cols_, 1));
  std::size_t at = 0;
  for (int row = 0; at < text.size() && row < rows_; at += width, ++row) {
    std::wstring line;
    for (std::size_t i = at; i < std::min(text.size(), at + width); ++i) {
      line += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    }
    DWORD done = 0;
    WriteConsoleOutputCharacterW(ours_, line.data(), static_cast<DWORD>(line.size()),
                                 COORD{0, static_cast<SHORT>(row)}, &done);
  }
  CONSOLE_CURSOR_INFO hidden{25, FALSE};
  SetConsoleCursorInfo(ours_, &hidden);
  cursorVisible_ = 0;
}

std::optional<term::Happening> ConsoleDevice::Ended() const {
  if (const int code = gEndCode.load(); code != 0) {
    return term::Happening{term::Happening::Kind::kEnded, {}, code};
  }
  return std::nullopt;
}

// Reads what the console has: its keys and a change of the window's size, in order. Text pasted
// into the console comes as key events like typed ones, with nothing to tell them apart, so it
// is read as typed.
void ConsoleDevice::TakeInput() {
  INPUT_RECORD records[32];
  DWORD count = 0;
  if (!ReadConsoleInputW(in_, records, 32, &count)) {
    if (++failedReads_ >= kMaxFailedReads) throw InputEnded{1};
    Sleep(10);
    return;
  }
  failedReads_ = 0;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& r = records[i];
    if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      if (SizeChanged()) resized_ = true;
      continue;
    }
    if (r.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    ConsoleKeyEvent event;
    event.down = k.bKeyDown != 0;
    event.virtualKey = k.wVirtualKeyCode;
    event.scan = k.wVirtualScanCode;
    event.unit = static_cast<char16_t>(k.uChar.UnicodeChar);
    event.controls = k.dwControlKeyState;
    const std::optional<Key> key = DecodeKeyEvent(event);
    if (!key) continue;
    for (int n = std::max<int>(k.wRepeatCount, 1); n > 0 && keys_.size() < term::kMaxHeldKeys;
         --n) {
      keys_.push_back(*key);
    }
  }
}

// A console that reports no resize events (Wine's, on a terminal) still gets its screen back:
// the window's size is looked at again whenever a slice passes without input.
term::Happening ConsoleDevice::Wait(int ms, term::Listen listen) {
  const DWORD slice = ms < 0 ? kWaitSliceMs : std::min<DWORD>(static_cast<DWORD>(ms), kWaitSliceMs);
  if (std::optional<term::Happening> ended = Ended()) return *ended;
  if (listen != term::Listen::kKeys) {
    if (listen == term::Listen::kNoKeys && TakeResize()) {
      return term::Happening{term::Happening::Kind::kResized};
    }
    // Keys stay queued; a close or Ctrl-Break cuts the wait short.
    WaitForSingleObject(gWake, slice);
    if (listen == term::Listen::kNoKeys && SizeChanged()) {
      return term::Happening{term::Happening::Kind::kResized};
    }
    return {};
  }
  // A resize is seen before the keys read with it, as the window it is drawn in comes first.
  if (TakeResize()) return term::Happening{term::Happening::Kind::kResized};
  if (keys_.empty()) {
    HANDLE waits[2] = {in_, gWake};
    const DWORD r = WaitForMultipleObjects(2, waits, FALSE, slice);
    if (r == WAIT_OBJECT_0) {
      TakeInput();
    } else if (r == WAIT_TIMEOUT) {
      if (SizeChanged()) return term::Happening{term::Happening::Kind::kResized};
    } else if (r != WAIT_OBJECT_0 + 1) {
      throw InputEnded{1};
    }
  }
  if (TakeResize()) return term::Happening{term::Happening::Kind::kResized};
  if (keys_.empty()) return {};
  const Key key = keys_.front();
  keys_.pop_front();
  return term::Happening{term::Happening::Kind::kKey, key};
}

void ConsoleDevice::Ring() {
  DWORD done = 0;
  WriteConsoleW(ours_, L"\a", 1, &done, nullptr);
}

void ConsoleDevice::Release() {
  gChildRunning = true;
  SetConsoleActiveScreenBuffer(sysop_);
  SetConsoleMode(in_, sysopMode_);
}

void ConsoleDevice::TakeBack() {
  // The child may have changed the mode the sysop's buffer is in; ours is set again anyway.
  TakeOver();
  gChildRunning = false;
}

void ConsoleDevice::Leave(bool released) {
  if (left_) return;
  left_ = true;
  if (!released) {
    SetConsoleActiveScreenBuffer(sysop_);
    SetConsoleMode(in_, sysopMode_);
  }
  SetEvent(gReleased);
}

}  // namespace

std::unique_ptr<Terminal> OpenConsoleTerminal(std::string& error) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || output == nullptr ||
      output == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &inputMode) ||
      !GetConsoleMode(output, &outputMode)) {
    error = "standard input and output must be a console window";
    return nullptr;
  }
  // The buffer the sysop sees now, whichever handle standard output holds.
  HANDLE sysop =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (sysop == INVALID_HANDLE_VALUE) {
    error = "the console's screen buffer cannot be opened";
    return nullptr;
  }
  HANDLE ours =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (ours == INVALID_HANDLE_VALUE) {
    CloseHandle(sysop);
    error = "a console screen buffer cannot be made";
    return nullptr;
  }
  gEndCode = 0;
  gChildRunning = false;
  gInput = input;
  if (gWake == nullptr) gWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (gReleased == nullptr) gReleased = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(gWake);
  ResetEvent(gReleased);
  SetConsoleCtrlHandler(OnControl, TRUE);
  return std::make_unique<term::PolicyTerminal>(
      std::make_unique<ConsoleDevice>(input, sysop, ours, inputMode));
}

}  // namespace inkpeek::wincon
