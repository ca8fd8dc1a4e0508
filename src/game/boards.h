#pragma once
// The game's three message boards, each in one row: what the command line and its completion
// call it, its file in the game directory, how a post is laid out on it and its main menu entry.
// Header only, on the standard library and screen/ascii.h alone, so that the build's completion
// writer reads the same rows as the program.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "screen/ascii.h"

namespace inkpeek::game {

enum class Board { kTavern, kInn, kGarden };

struct BoardRow {
  Board board;
  std::string_view word;  // on the command line: post BOARD
  std::string_view file;  // in the game directory, as the game names it
  bool garden;            // one line a post, the sender padded; else two lines a post
  const char* menuLabel;
};

// In the order of Board, so that a board's row is found by its number.
inline constexpr std::array<BoardRow, 3> kBoards{{
    {Board::kTavern, "tavern", "DARKBAR.TXT", false, "  View Darkcloak Tavern (darkbar.txt)"},
    {Board::kInn, "inn", "BAR.TXT", false, "  View The Inn          (bar.txt)"},
    {Board::kGarden, "garden", "GARDEN.TXT", true, "  View The Flowers      (garden.txt)"},
}};

constexpr const BoardRow& RowOf(Board board) {
  return kBoards[static_cast<std::size_t>(board)];
}

constexpr bool RowsInBoardOrder() {
  for (std::size_t i = 0; i < kBoards.size(); ++i)
    if (static_cast<std::size_t>(kBoards[i].board) != i) return false;
  return true;
}
static_assert(RowsInBoardOrder());

// The board a command line names by its word or its file, in any ASCII case.
constexpr std::optional<Board> FindBoard(std::string_view name) {
  for (const BoardRow& row : kBoards)
    if (EqualsNoCase(name, row.word) || EqualsNoCase(name, row.file)) return row.board;
  return std::nullopt;
}

}  // namespace inkpeek::game
