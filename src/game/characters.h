#pragma once
// The game's characters a post may come from: the sender menu offers them in this order, --as
// names them and the shell completes their names. Header only, on the standard library alone,
// so that the build's completion writer reads the same rows as the program.
#include <array>
#include <string_view>

namespace inkpeek::game {

struct GameCharacter {
  std::string_view name;
  std::string_view sender;  // as written to a board: the name in its colour
};

inline constexpr std::array<GameCharacter, 10> kCharacters{{
    {"Aladdin", "`2Aladdin"},
    {"Aragorn", "`2Aragorn"},
    {"Barak", "`2Barak"},
    {"Barak's Crazy Mother!", "`4Barak's Crazy Mother!"},
    {"Bartender", "`2Bartender"},
    {"Halder", "`2Halder"},
    {"Seth Able", "`2Seth Able"},
    {"Sparhawk", "`2Sparhawk"},
    {"Turgon", "`2Turgon"},
    {"Violet", "`2Violet"},
}};

}  // namespace inkpeek::game
