#pragma once
// Turns what curses reads (a key code or a typed character) into the DOS key pair. Pure, so
// that it can be tested and fuzzed without a terminal.
#include <cstdint>
#include <optional>

#include "ui/terminal.h"

namespace inkpeek::platform {

// One read of wget_wch: a curses key code (KEY_UP ...) or a typed Unicode character.
struct CursesInput {
  bool isKeyCode = false;
  std::uint32_t value = 0;
};

struct DecodedKey {
  std::optional<ui::Key> key;  // nothing: the input is dropped
  bool usedNext = false;       // the follower was part of this key (Alt as ESC + key)
};

// True for the input after which the terminal looks for a follower already waiting: Esc, which
// with a key right behind it is that key with Alt.
bool WantsFollower(CursesInput in);

// `next` is the input already waiting after `in` when WantsFollower(in), else nothing.
DecodedKey DecodeInput(CursesInput in, std::optional<CursesInput> next);

}  // namespace inkpeek::platform
