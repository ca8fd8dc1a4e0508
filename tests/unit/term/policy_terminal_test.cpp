// The terminal's policy over a system side that plays a script: what is drawn when, the size
// notice and the keys held during it, the bell once a key, pastes, a child program, a stop and
// the end.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "term/policy_terminal.h"

namespace inkpeek::term {
namespace {

using namespace std::string_literals;

struct Typed {
  char ch;
};
struct Resize {
  int cols;
  int rows;
};
struct Pasted {
  std::u32string text;
};
struct Stop {};
struct End {
  int code;
};
struct Idle {
  int ms;
};
using Step = std::variant<Typed, Pasted, Resize, Stop, End, Idle>;

// A system side that plays `steps` and writes down what the policy asks of it. Its clock moves
// only while a wait lets time pass. A step the wait does not listen for stays for a later one.
class ScriptedDevice final : public Device {
 public:
  ScriptedDevice(WindowSize size, std::vector<Step> steps, std::vector<std::string>& log,
                 std::int64_t& clock)
      : size_(size), steps_(steps.begin(), steps.end()), log_(log), clock_(clock) {}

  WindowSize Size() const override { return size_; }
  std::int64_t Milliseconds() override { return clock_; }

  Happening Wait(int ms, Listen listen) override {
    // Out of script: the end, so that a test that reads too far fails instead of hanging.
    if (steps_.empty()) return {Happening::Kind::kEnded, {}, 99};
    Step& step = steps_.front();
    if (const auto* end = std::get_if<End>(&step)) return {Happening::Kind::kEnded, {}, end->code};
    if (auto* idle = std::get_if<Idle>(&step)) {
      const int passed = ms < 0 ? idle->ms : std::min(ms, idle->ms);
      clock_ += passed;
      idle->ms -= passed;
      if (idle->ms == 0) steps_.pop_front();
      return {};
    }
    const bool isKey = std::holds_alternative<Typed>(step) || std::holds_alternative<Pasted>(step);
    if ((isKey && listen != Listen::kKeys) || listen == Listen::kEndOnly) {
      clock_ += ms < 0 ? 0 : ms;
      return {};
    }
    Happening got;
    if (const auto* typed = std::get_if<Typed>(&step)) {
      log_.push_back(std::string("typed ") + typed->ch);
      got = {Happening::Kind::kKey, Key{static_cast<std::uint8_t>(typed->ch), 0}};
    } else if (const auto* pasted = std::get_if<Pasted>(&step)) {
      log_.push_back("pasted");
      got.kind = Happening::Kind::kPasted;
      got.pasted = pasted->text;
    } else if (const auto* resize = std::get_if<Resize>(&step)) {
      size_ = {resize->cols, resize->rows};
      got = {Happening::Kind::kResized};
    } else {
      got = {Happening::Kind::kStopAsked};
    }
    steps_.pop_front();
    return got;
  }

  // The mark of the screen drawn, and where it stands when the window is not 80 x 25.
  void Draw(const Screen& screen) override {
    std::string entry = "draw ";
    for (int y = 1; y <= screen.Rows(); ++y) {
      for (int x = 1; x <= screen.Cols(); ++x) {
        if (screen.At(x, y).ch == ' ') continue;
        entry += static_cast<char>(screen.At(x, y).ch);
        if (!(screen.Size() == ScreenSize{}))
          entry += " at " + std::to_string(x) + "," + std::to_string(y) + " of " +
                   std::to_string(screen.Cols()) + "x" + std::to_string(screen.Rows());
        log_.push_back(entry);
        return;
      }
    }
    log_.push_back(entry + "blank");
  }
  void Invalidate() override { log_.push_back("invalidate"); }
  void ShowNotice(std::string_view text) override { log_.push_back("notice " + std::string(text)); }
  void Ring() override { log_.push_back("ring"); }
  void Release() override { log_.push_back("release"); }
  // The size is read again: a resize next in the script is the one the child saw.
  void TakeBack() override {
    log_.push_back("take back");
    if (steps_.empty()) return;
    if (const auto* resize = std::get_if<Resize>(&steps_.front())) {
      size_ = {resize->cols, resize->rows};
      steps_.pop_front();
    }
  }
  void StopHere() override { log_.push_back("stopped"); }
  void Leave(bool released) override { log_.push_back(released ? "leave released" : "leave"); }

 private:
  WindowSize size_;
  std::deque<Step> steps_;
  std::vector<std::string>& log_;
  std::int64_t& clock_;
};

// A screen told apart in the log by its top-left character.
Screen Marked(char mark) {
  Screen screen;
  screen.Put(1, 1, Cell{static_cast<std::uint8_t>(mark), 0x07});
  return screen;
}

class PolicyTest : public ::testing::Test {
 protected:
  void Start(WindowSize size, std::vector<Step> steps) {
    terminal_ = std::make_unique<PolicyTerminal>(
        std::make_unique<ScriptedDevice>(size, std::move(steps), log_, clock_));
  }
  // The log since the last look at it.
  std::vector<std::string> Logged() {
    std::vector<std::string> since(log_.begin() + static_cast<std::ptrdiff_t>(seen_), log_.end());
    seen_ = log_.size();
    return since;
  }
  char ReadChar() { return static_cast<char>(terminal_->ReadKey().ch); }

  std::vector<std::string> log_;
  std::size_t seen_ = 0;
  std::int64_t clock_ = 1000;
  std::unique_ptr<PolicyTerminal> terminal_;
};

using Log = std::vector<std::string>;

TEST(SizeNoticeTest, NamesTheSizeNeededAndTheWindowsOwn) {
  EXPECT_EQ(SizeNotice({79, 24}),
            "Inkpeek needs 80x24; this terminal is 79x24. Enlarge the window to continue.");
  EXPECT_TRUE(Fits({80, 24}));
  EXPECT_TRUE(Fits({80, 25}));
  EXPECT_TRUE(Fits({132, 50}));
  EXPECT_FALSE(Fits({79, 60}));
  EXPECT_FALSE(Fits({200, 23}));
}

// A screen of fixed size in the middle of a bigger window on its surround, cut at the bottom in
// a window of 24 rows; the cursor and the scroll hints move with it, and one past the window
// shows no cursor.
TEST(PlacedTest, ScreenStandsInTheMiddleOnItsSurround) {
  Screen fixed;
  const Cell shade{177, 0x10};
  fixed.Clear(shade);
  fixed.surround = shade;
  fixed.Put(1, 1, {'A', 0x07});
  fixed.Put(80, 25, {'Z', 0x07});
  fixed.cursorX = 3;
  fixed.cursorY = 25;
  fixed.scrollHints.push_back({2, 25, 1});

  const Screen big = Placed(fixed, {100, 40});
  ASSERT_EQ(big.Size(), (ScreenSize{100, 40}));
  EXPECT_EQ(big.At(11, 8).ch, 'A');
  EXPECT_EQ(big.At(90, 32).ch, 'Z');
  for (auto [x, y] : {std::pair{1, 1}, std::pair{10, 8}, std::pair{91, 32}, std::pair{100, 40}})
    EXPECT_EQ(big.At(x, y), shade) << x << "," << y;
  EXPECT_EQ(big.cursorX, 13);
  EXPECT_EQ(big.cursorY, 32);
  EXPECT_TRUE(big.cursorVisible);
  ASSERT_EQ(big.scrollHints.size(), 1u);
  EXPECT_EQ(big.scrollHints[0].top, 9);
  EXPECT_EQ(big.scrollHints[0].bottom, 32);

  const Screen short24 = Placed(fixed, {80, 24});
  EXPECT_EQ(short24.At(1, 1).ch, 'A');
  EXPECT_EQ(short24.At(80, 24), shade);
  EXPECT_FALSE(short24.cursorVisible);
  ASSERT_EQ(short24.scrollHints.size(), 1u);
  EXPECT_EQ(short24.scrollHints[0].bottom, 24);
}

// Keys typed at the notice come, in order, only once the screen is back; a resize that still
// leaves the window too small keeps the notice and the keys.
TEST_F(PolicyTest, KeysTypedAtTheNoticeWaitForTheScreen) {
  Start({80, 23}, {Typed{'x'}, Resize{79, 30}, Typed{'y'}, Resize{80, 25}, Typed{'z'}});
  terminal_->Present(Marked('A'));
  EXPECT_EQ(Logged(), Log{"notice " + SizeNotice({80, 23})});

  // The screen is told of the new size before it gets the keys typed meanwhile.
  EXPECT_EQ(terminal_->ReadKey(), kResizedKey);
  EXPECT_EQ(ReadChar(), 'x');
  EXPECT_EQ(Logged(), (Log{"typed x", "invalidate", "notice " + SizeNotice({79, 30}), "typed y",
                           "invalidate", "draw A"}));
  EXPECT_EQ(ReadChar(), 'y');
  EXPECT_EQ(ReadChar(), 'z');
  EXPECT_EQ(Logged(), Log{"typed z"});
}

TEST_F(PolicyTest, WindowShrunkWhileShownShowsTheNoticeAndGrownDrawsTheLastScreen) {
  Start({80, 25}, {Resize{100, 40}, Resize{60, 20}, Typed{'k'}, Resize{81, 25}, Typed{'m'}});
  terminal_->Present(Marked('A'));
  terminal_->Present(Marked('B'));
  EXPECT_EQ(Logged(), (Log{"draw A", "draw B"}));
  // Each size the screen is shown at is told before the next key; a key typed at the notice
  // is held and is the first one read after the new size.
  EXPECT_EQ(terminal_->ReadKey(), kResizedKey);
  EXPECT_EQ(Logged(), (Log{"invalidate", "draw B at 11,8 of 100x40"}));
  EXPECT_EQ(terminal_->ReadKey(), kResizedKey);
  EXPECT_EQ(Logged(), (Log{"invalidate", "notice " + SizeNotice({60, 20}), "typed k", "invalidate",
                           "draw B at 1,1 of 81x25"}));
  EXPECT_EQ(ReadChar(), 'k');
  EXPECT_EQ(ReadChar(), 'm');
}

TEST_F(PolicyTest, BellRingsAtMostOnceAKey) {
  Start({80, 25}, {Typed{'a'}, Idle{50}, Typed{'b'}});
  terminal_->Bell();
  terminal_->Bell();
  EXPECT_EQ(Logged(), Log{"ring"});

  EXPECT_EQ(ReadChar(), 'a');
  terminal_->Bell();
  terminal_->Bell();
  EXPECT_EQ(Logged(), (Log{"typed a", "ring"}));

  // A wait that ends without a key is no new key.
  EXPECT_EQ(terminal_->ReadKeyWithin(20), std::nullopt);
  terminal_->Bell();
  EXPECT_EQ(Logged(), Log{});
  ASSERT_EQ(terminal_->ReadKeyWithin(100), (Key{'b', 0}));
  terminal_->Bell();
  EXPECT_EQ(Logged(), (Log{"typed b", "ring"}));
}

// What a line gets of a paste: the glyphs of code page 437, line ends and tabs as blanks, and
// nothing that could act as a key.
TEST_F(PolicyTest, APasteReachesAReaderThatTakesItAsCodePage437Text) {
  struct Case {
    const char* what;
    std::u32string pasted;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"one line", U"Hello, world", "Hello, world"},
      {"line ends of every kind and a tab", U"a\r\nb\rc\nd\te\r\n", "a b c d e "},
      {"control characters and an escape sequence", U"\x1b[2Jx\x07\x08\x7f\x03\u009b\0y"s, "[2Jxy"},
      {"letters of the code page, and what it lacks or shows only as pictures",
       U"caf\u00e9 \u2591\u20ac\u263a\u2302\U0001F600!", "caf\x82 \xb0!"},
  };
  for (const Case& c : cases) {
    Start({80, 25}, {Pasted{c.pasted}, Typed{'k'}});
    const KeyOrPaste paste = terminal_->ReadKeyOrPaste();
    EXPECT_TRUE(paste.pasted) << c.what;
    EXPECT_EQ(paste.text, c.text) << c.what;
    const KeyOrPaste key = terminal_->ReadKeyOrPaste();
    EXPECT_FALSE(key.pasted) << c.what;
    EXPECT_EQ(key.key, (Key{'k', 0})) << c.what;
  }
}

// A reader of keys alone never sees a paste: each one is dropped with one bell, and the keys
// around it come as typed.
TEST_F(PolicyTest, APasteToAReaderOfKeysIsDroppedWithOneBell) {
  Start({80, 25},
        {Pasted{U"one\rtwo\r"}, Pasted{U"x"}, Typed{'k'}, Pasted{U"y\r"}, Idle{100}, Typed{'m'}});
  terminal_->Present(Marked('A'));
  Logged();
  EXPECT_EQ(ReadChar(), 'k');
  // The screen's own bell after the key still rings: the pastes were no keys of it.
  terminal_->Bell();
  EXPECT_EQ(Logged(), (Log{"pasted", "ring", "pasted", "ring", "typed k", "ring"}));
  // A wait with a time-out goes on past a paste to its end.
  EXPECT_EQ(terminal_->ReadKeyWithin(50), std::nullopt);
  EXPECT_EQ(Logged(), (Log{"pasted", "ring"}));
  EXPECT_EQ(terminal_->ReadKeyWithin(100), (Key{'m', 0}));
}

// Pasted at the size notice: held in order with the keys, and judged by the reader that gets it
// once the screen is back.
TEST_F(PolicyTest, APasteAtTheNoticeWaitsForTheScreenWithTheKeys) {
  Start({79, 24}, {Typed{'x'}, Pasted{U"text"}, Pasted{U"more"}, Resize{80, 25}, Typed{'z'}});
  terminal_->Present(Marked('A'));
  // The screen is told of its window first, as after any resize.
  EXPECT_EQ(terminal_->ReadKeyOrPaste().key, kResizedKey);
  const KeyOrPaste first = terminal_->ReadKeyOrPaste();
  EXPECT_FALSE(first.pasted);
  EXPECT_EQ(first.key, (Key{'x', 0}));
  const KeyOrPaste second = terminal_->ReadKeyOrPaste();
  EXPECT_TRUE(second.pasted);
  EXPECT_EQ(second.text, "text");
  Logged();
  EXPECT_EQ(ReadChar(), 'z');
  EXPECT_EQ(Logged(), (Log{"ring", "typed z"}));
}

// A child program has the terminal between Suspend and Resume: nothing is drawn or rung, and
// the screen presented meanwhile is drawn whole at the next key read.
TEST_F(PolicyTest, ChildProgramGetsTheTerminalAndTheScreenComesBackWhole) {
  Start({80, 25}, {Typed{'k'}});
  terminal_->Present(Marked('A'));
  terminal_->Suspend();
  terminal_->Suspend();
  terminal_->Present(Marked('B'));
  terminal_->Bell();
  EXPECT_EQ(Logged(), (Log{"draw A", "release"}));

  terminal_->Resume();
  terminal_->Resume();
  EXPECT_EQ(Logged(), Log{"take back"});
  EXPECT_EQ(ReadChar(), 'k');
  EXPECT_EQ(Logged(), (Log{"draw B", "typed k"}));
}

TEST_F(PolicyTest, BackFromAChildIntoAWindowTooSmallShowsTheNotice) {
  Start({80, 25}, {Resize{70, 20}, Resize{80, 25}, Typed{'k'}});
  terminal_->Present(Marked('A'));
  terminal_->Suspend();
  // Seen by the child, not by us: the size is read again when the terminal comes back.
  terminal_->Pause(10);
  EXPECT_EQ(Logged(), (Log{"draw A", "release"}));
  EXPECT_EQ(clock_, 1010);
  terminal_->Resume();
  EXPECT_EQ(Logged(), (Log{"take back", "notice " + SizeNotice({70, 20})}));
  // Back at the size the screen was told last: no resize for it.
  EXPECT_EQ(ReadChar(), 'k');
  EXPECT_EQ(Logged(), (Log{"invalidate", "draw A", "typed k"}));
}

// A stop from outside hands the terminal back for the stop and draws everything after it.
TEST_F(PolicyTest, StopFromOutsideReleasesStopsAndRedraws) {
  Start({80, 25}, {Stop{}, Typed{'k'}});
  terminal_->Present(Marked('A'));
  EXPECT_EQ(ReadChar(), 'k');
  EXPECT_EQ(Logged(),
            (Log{"draw A", "release", "stopped", "take back", "invalidate", "draw A", "typed k"}));
}

// A pause leaves keys queued but draws a resize at once.
TEST_F(PolicyTest, PauseDrawsAResizeAtOnceAndLeavesKeysQueued) {
  Start({80, 25}, {Resize{90, 30}, Typed{'k'}});
  terminal_->Present(Marked('A'));
  terminal_->Pause(500);
  EXPECT_EQ(Logged(), (Log{"draw A", "invalidate", "draw A at 6,3 of 90x30"}));
  EXPECT_EQ(clock_, 1500);
  EXPECT_EQ(terminal_->ReadKey(), kResizedKey);
  EXPECT_EQ(ReadChar(), 'k');
}

// Ctrl-L draws the whole window again (the screen, or the notice in a window too small) and is
// no key: a screen never reads it, a wait for a key goes on after it, and it is not held at
// the notice.
TEST_F(PolicyTest, CtrlLDrawsEverythingAgainAndIsNoKey) {
  const std::string notice = "notice " + SizeNotice({70, 20});
  Start({80, 25}, {Typed{'\x0c'}, Typed{'a'}, Typed{'\x0c'}, Idle{200}, Resize{70, 20},
                   Typed{'\x0c'}, Typed{'b'}, Resize{80, 25}, Typed{'\x0c'}, Typed{'c'}});
  // Nothing presented yet: nothing to draw.
  EXPECT_EQ(ReadChar(), 'a');
  EXPECT_EQ(Logged(), (Log{"typed \x0c", "invalidate", "typed a"}));

  terminal_->Present(Marked('A'));
  EXPECT_EQ(terminal_->ReadKeyWithin(100), std::nullopt);
  EXPECT_EQ(Logged(), (Log{"draw A", "typed \x0c", "invalidate", "draw A"}));

  EXPECT_EQ(ReadChar(), 'b');
  EXPECT_EQ(Logged(), (Log{"invalidate", notice, "typed \x0c", "invalidate", notice, "typed b",
                           "invalidate", "draw A"}));
  EXPECT_EQ(ReadChar(), 'c');
  EXPECT_EQ(Logged(), (Log{"typed \x0c", "invalidate", "draw A", "typed c"}));
}

TEST_F(PolicyTest, EndCutsAPauseShortAndEndsTheNextRead) {
  Start({80, 25}, {Idle{200}, End{143}});
  terminal_->Pause(5000);
  EXPECT_EQ(clock_, 1200);
  try {
    terminal_->ReadKey();
    FAIL() << "a key after the end";
  } catch (const InputEnded& ended) {
    EXPECT_EQ(ended.exitCode, 143);
  }
}

TEST_F(PolicyTest, KeyWaitEndsAtItsTimeOnTheSystemsClock) {
  Start({80, 25}, {Idle{300}, Typed{'k'}});
  EXPECT_EQ(terminal_->ReadKeyWithin(100), std::nullopt);
  EXPECT_EQ(terminal_->Milliseconds(), 1100);
  EXPECT_EQ(terminal_->ReadKeyWithin(1000), (Key{'k', 0}));
  EXPECT_EQ(clock_, 1300);
}

// Restored: given back once, whether a child had it or not, and nothing more is drawn or read.
TEST_F(PolicyTest, RestoreGivesTheTerminalBackOnce) {
  struct Case {
    bool childRunning;
    Log expected;
  };
  for (const Case& c : {Case{false, {"leave"}}, Case{true, {"release", "leave released"}}}) {
    Start({80, 25}, {Typed{'k'}});
    Logged();
    if (c.childRunning) terminal_->Suspend();
    terminal_->Restore();
    terminal_->Restore();
    terminal_->Present(Marked('A'));
    terminal_->Bell();
    terminal_->Resume();
    EXPECT_THROW(terminal_->ReadKey(), InputEnded);
    terminal_.reset();
    EXPECT_EQ(Logged(), c.expected) << "child running: " << c.childRunning;
  }
}

}  // namespace
}  // namespace inkpeek::term
