// make_player_dat: writes a PLAYER.DAT of 236-byte records from a player list, one player a
// line, "handle|real name" (see ParsePlayerList in tests/support/game_fixture.h for length-byte
// overrides and \xNN escapes). Reads the list from a file, or from standard input when none is
// named or the name is "-".
//
// To regenerate the demo games after editing their lists (from the repository root, with the
// build directory of your choice):
//   cmake --build build --target make_player_dat
//   build/make_player_dat demo/GAME/PLAYER.DAT demo/game-players.txt
//   build/make_player_dat demo/GAME2/PLAYER.DAT demo/game2-players.txt
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/game_fixture.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_player_dat OUTPUT [LIST]\n"
                 "  LIST: lines \"handle|real name\"; standard input when missing or -\n";
    return 2;
  }
  const std::string output = argv[1];
  const std::string listName = argc == 3 ? argv[2] : "-";

  std::string text;
  if (listName == "-") {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    text = buffer.str();
  } else {
    std::ifstream in(listName, std::ios::binary);
    if (!in) {
      std::cerr << "make_player_dat: cannot read " << listName << "\n";
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  try {
    const auto records = inkpeek::testing::ParsePlayerList(text);
    inkpeek::testing::WritePlayerDat(output, records);
    std::cout << output << ": " << records.size() << " records, "
              << records.size() * inkpeek::testing::kPlayerRecordSize << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "make_player_dat: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
