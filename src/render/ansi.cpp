#include "render/ansi.h"

#include <array>

#include "screen/screen.h"

namespace inkpeek::render {
namespace {

constexpr std::size_t kTextMax = 255;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kTab = 9;
constexpr unsigned char kEsc = 27;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kCtrlN = 14;

// ANSI colour index to the 16-colour palette.
constexpr const std::array<int, 8>& kDark = kDosAnsiColour;
constexpr std::array<int, 8> kBright = [] {
  std::array<int, 8> bright = kDosAnsiColour;
  for (int& colour : bright) colour += 8;
  return bright;
}();
constexpr int kBlinkBit = 16;  // SetTextColour: 16 or more sets the blink bit

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

bool IsFinal(unsigned char c) {
  switch (c) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K':
    case 'f':
    case 'k':
    case 'm':
    case 's':
    case 'u':
    case kCtrlN:
      return true;
    default:
      return false;
  }
}

// One or two digits from position i of `params`, moving i past them; `fallback` when there
// is no digit at i.
int ReadNumber(std::string_view params, std::size_t& i, int fallback) {
  if (i >= params.size() || !IsDigit(static_cast<unsigned char>(params[i]))) return fallback;
  int n = params[i++] - '0';
  if (i < params.size() && IsDigit(static_cast<unsigned char>(params[i]))) {
    n = n * 10 + (params[i++] - '0');
  }
  return n;
}

struct Marks {
  bool reset = false;
  bool touched = false;
  bool foreground = false;
  bool background = false;
};

class Interpreter {
 public:
  Interpreter(ui::Console& console, AnsiState& state) : console_(console), state_(state) {}

  void Run(std::string_view sequence) {
    // Everything between the bracket and the command letter.
    const auto command = static_cast<unsigned char>(sequence.back());
    const std::string_view params = sequence.substr(1, sequence.size() - 1 - 1);
    switch (command) {
      case 'K':
      case 'k':
        console_.ClearLineEnd();
        break;
      case 's':
        state_.savedColumn = console_.CursorColumn();
        state_.savedRow = console_.CursorRow();
        break;
      case 'u':
        console_.MoveCursor(state_.savedColumn, state_.savedRow);
        break;
      case 'm':
      case 'J':
        Renditions(params);
        break;
      case 'C':
      case 'D':
      case 'A':
      case 'B':
        Step(command, params);
        break;
      case 'H':
      case 'f':
        Position(params);
        break;
      default:
        // Ctrl-N ends ANSI music, and an over-long sequence has lost its command: either is
        // shown as it came.
        console_.WriteText(sequence);
        console_.NewLine();
        break;
    }
  }

 private:
  void SetColour(int colour) { console_.SetTextColour(colour); }

  void Renditions(std::string_view params) {
    Marks marks;
    for (std::size_t i = 0; i < params.size();) {
      if (!IsDigit(static_cast<unsigned char>(params[i]))) {
        ++i;
        continue;
      }
      Apply(ReadNumber(params, i, 0), marks);
    }
    Finish(marks);
  }

  void Apply(int v, Marks& marks) {
    if (v == 0) {
      state_.bold = false;
      state_.blink = false;
      marks.reset = true;
      marks.touched = true;
    } else if (v == 1) {
      state_.bold = true;
    } else if (v == 2) {
      console_.ClearWindow();
      marks.touched = true;
    } else if (v == 5) {
      state_.blink = true;
      marks.touched = true;
    } else if (v >= 30 && v <= 37) {
      state_.foreground = v - 30;
      const auto index = static_cast<std::size_t>(state_.foreground);
      SetColour((state_.bold ? kBright[index] : kDark[index]) + (state_.blink ? kBlinkBit : 0));
      marks.foreground = true;
      marks.touched = true;
    } else if (v >= 40 && v <= 47) {
      console_.SetBackground(kDark[static_cast<std::size_t>(v - 40)]);
      marks.background = true;
      marks.touched = true;
    }
  }

  void Finish(const Marks& marks) {
    const auto fg = [this] { return static_cast<std::size_t>(state_.foreground); };
    if (marks.reset) {
      if (!marks.foreground && !marks.background) {
        SetColour(7);
        console_.SetBackground(0);
        state_.foreground = 7;
      }
      if (marks.background && !marks.foreground) {
        SetColour(7);
        state_.foreground = 7;
      }
      if (!marks.foreground) {
        if (state_.bold) SetColour(kBright[fg()]);
        if (state_.blink) SetColour(kDark[fg()] + kBlinkBit);
        if (state_.bold && state_.blink) SetColour(kBright[fg()] + kBlinkBit);
      }
      if (marks.foreground && !marks.background) console_.SetBackground(0);
    }
    if (!marks.touched) SetColour(kBright[fg()]);
    if (!marks.foreground) {
      if (state_.bold)
        SetColour(kBright[fg()] + (state_.blink ? kBlinkBit : 0));
      else if (state_.blink)
        SetColour(kDark[fg()] + kBlinkBit);
    }
  }

  // Cursor steps: n is the number right after the bracket, 1 when there is no digit there.
  // The limits are the full screen's, whatever the window.
  void Step(unsigned char command, std::string_view params) {
    std::size_t i = 0;
    const int n = ReadNumber(params, i, 1);
    const int column = console_.CursorColumn();
    const int row = console_.CursorRow();
    switch (command) {
      case 'C':
        if (column + n <= kScreenCols) console_.MoveCursor(column + n, row);
        break;
      case 'D':
        if (column - n >= 1) console_.MoveCursor(column - n, row);
        break;
      case 'A':
        if (row - n >= 1) console_.MoveCursor(column, row - n);
        break;
      default:  // 'B'
        if (row + n <= kScreenRows) console_.MoveCursor(column, row + n);
        break;
    }
  }

  // Row, one separator character, column; 1 for whichever is missing.
  void Position(std::string_view params) {
    std::size_t i = 0;
    const int row = ReadNumber(params, i, 1);
    ++i;
    const int column = ReadNumber(params, i, 1);
    console_.MoveCursor(column, row);
  }

  ui::Console& console_;
  AnsiState& state_;
};

// Blanks, at least one, up to the next column that is a multiple of 8. A window too narrow to
// reach one would never end, so the run stops after a window's width and a tab stop.
void Tab(ui::Console& console) {
  const int limit = console.WindowRight() - console.WindowLeft() + 1 + 8;
  int written = 0;
  do {
    console.WriteChar(' ');
    ++written;
  } while (console.CursorColumn() % 8 != 0 && written < limit);
}

void Abandon(AnsiState& state) {
  state.collecting = false;
  state.awaitingBracket = false;
  state.sequence.clear();
}

}  // namespace

void WriteAnsi(ui::Kit& kit, AnsiState& state, std::string_view text) {
  ui::Console& console = kit.console;
  for (const char ch : text.substr(0, kTextMax)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == kFormFeed) {
      console.ClearWindow();
    } else if (c == kTab) {
      Tab(console);
    } else if (c == kEsc) {
      state.collecting = true;
      state.awaitingBracket = true;
    } else if (!state.collecting) {
      console.WriteChar(c);
    } else if (state.awaitingBracket && c != '[') {
      // Not a sequence after all: the ESC shows as its glyph and this character is lost.
      state.bold = false;
      state.blink = false;
      Abandon(state);
      console.WriteChar(kEsc);
    } else {
      state.awaitingBracket = false;
      if (state.sequence.size() < state.sequence.kMax) {
        state.sequence = state.sequence.str() + std::string(1, ch);
      }
      if (c == kCarriageReturn) {
        Abandon(state);
      } else if (IsFinal(c)) {
        const std::string sequence = state.sequence.str();
        Abandon(state);
        Interpreter(console, state).Run(sequence);
      }
    }
  }
}

}  // namespace inkpeek::render
