#pragma once
// A terminal for tests: plays a list of keys, pastes and idle spells, records what was presented
// and the pauses asked for, and never sleeps: its clock moves only when the script says time
// passes. When the script runs out, a read or a wait that would block throws InputEnded, so a
// test that expects more input than it scripted fails instead of hanging.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/terminal.h"

namespace inkpeek::testing {

using inkpeek::Key;

// Keys of the DOS keyboard, by the program's own names.
using keys::Alt;  // Alt-letter with its PC scan code
using keys::F;    // F1-F10
using keys::kBackspace;
using keys::kDel;
using keys::kDown;
using keys::kEnd;
using keys::kEnter;
using keys::kEsc;
using keys::kHome;
using keys::kIns;
using keys::kLeft;
using keys::kPgDn;
using keys::kPgUp;
using keys::kRight;
using keys::kTab;
using keys::kUp;

// Each byte of `text` as an ordinary key.
std::vector<Key> Keys(std::string_view text);

// A step of the script in which the sysop presses nothing for `ms` milliseconds. A wait for a
// key shorter than what is left of it times out; a longer wait, or a read without a time-out,
// lets it pass and gets the next key.
struct Idle {
  int ms;
};

// A step of the script in which the sysop pastes `text` (UTF-8, as a clipboard holds it). It
// reaches the screens as the real terminal hands it on: as PastedText to a reader that takes
// pastes, dropped with one bell by any other.
struct Paste {
  std::string text;
};

// A step of the script in which the window takes `size`: a read there gives kResizedKey, and
// WindowSize() is `size` from then on.
struct Resize {
  ScreenSize size;
};

class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal() = default;
  explicit ScriptedTerminal(std::vector<Key> keys) { Add(std::move(keys)); }

  void Add(std::vector<Key> keys);
  void Add(Key key) { steps_.push_back(Step{key, 0}); }
  void Add(const Paste& paste);
  void Add(Idle idle) {
    if (idle.ms > 0) steps_.push_back(Step{{}, idle.ms});
  }
  void Add(std::string_view text) { Add(Keys(text)); }
  void Add(Resize resize) { steps_.push_back(Step{kResizedKey, 0, {}, resize.size}); }

  void Present(const Screen& screen) override;
  Key ReadKey() override;
  std::optional<Key> ReadKeyWithin(int ms) override;
  KeyOrPaste ReadKeyOrPaste() override;
  std::int64_t Milliseconds() override { return now; }
  void Pause(int ms) override {
    pauses.push_back(ms);
    now += ms;
  }
  void Bell() override { ++bells; }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  void Restore() override { ++restores; }
  ScreenSize WindowSize() override { return window; }

  // Steps (keys and idle spells) not yet played.
  std::size_t KeysLeft() const { return steps_.size() - next_; }

  // Called once for each step of the script when a read or wait first reaches it (and once
  // more when one reaches past the end), with the screen as last presented: lets a test act at
  // a given moment (change a file while a screen waits, say).
  std::function<void(std::size_t keyIndex, const Screen&)> beforeKey;

  // Called with every screen presented.
  std::function<void(const Screen&)> onPresent;

  // The scripted clock: idle spells, time-outs and pauses move it on.
  std::int64_t now = 0;
  // How far the clock moves at every wait with a time-out, as if the work done between two
  // waits took that long (an idle spell of the script is used up by it as well): makes a slow
  // piece of work without a slow machine.
  int msPerWait = 0;
  // The time-out of every wait, in order.
  std::vector<int> waits;

  ScreenSize window{};  // the window's size, as the last Resize played left it
  Screen last;          // the screen as last presented
  int presents = 0;
  std::vector<int> pauses;
  int bells = 0;
  int suspends = 0;
  int resumes = 0;
  int restores = 0;

 private:
  struct Step {
    Key key;
    int idleMs;                           // > 0: an idle spell with this much of it left
    std::optional<std::string> pasted{};  // a paste, as PastedText makes it
    std::optional<ScreenSize> resize{};   // the window's new size
  };
  void Reach();
  // The key of a step read, the window resized first when the step is a resize.
  Key Played(const Step& step);
  // A paste for a reader of keys alone: dropped, with its one bell.
  bool DropPaste(const Step& step);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::size_t reached_ = 0;  // steps announced to beforeKey
};

// Row y (1-25) of the screen, columns x1..x2, as its bytes.
std::string RowText(const Screen& s, int y, int x1 = 1, int x2 = kScreenCols);
// The whole screen as 25 lines of text, for failure messages.
std::string ScreenDump(const Screen& s);
// The attribute of every cell of row y from x1 to x2 is `attr`.
bool RowHasAttr(const Screen& s, int y, int x1, int x2, std::uint8_t attr);
// Position (column) of `text` on row y, or 0.
int FindOnRow(const Screen& s, int y, std::string_view text);

}  // namespace inkpeek::testing
