// Writes the bash completion from its template, the boards and the game's characters filled in
// from the program's own tables, so that the completion offers what the program takes.
//   write_completion TEMPLATE OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "game/boards.h"
#include "game/characters.h"

namespace {

// `text` as one bash word, whatever it holds: in single quotes, each quote closed, escaped and
// opened again.
std::string BashWord(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool PlainWord(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word)
    if (c < 'a' || c > 'z') return false;
  return true;
}

bool Replace(std::string& text, std::string_view mark, const std::string& with) {
  const std::size_t at = text.find(mark);
  if (at == std::string::npos || text.find(mark, at + 1) != std::string::npos) return false;
  text.replace(at, mark.size(), with);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: write_completion TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream read;
  if (in) read << in.rdbuf();
  if (!in || !read) {
    std::cerr << "write_completion: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string text = read.str();

  // The boards go into a word list in single quotes: only plain words may.
  std::string boards;
  for (const inkpeek::game::BoardRow& row : inkpeek::game::kBoards) {
    if (!PlainWord(row.word)) {
      std::cerr << "write_completion: board word '" << row.word << "' is not a plain word\n";
      return 1;
    }
    if (!boards.empty()) boards += ' ';
    boards += row.word;
  }
  std::string characters;
  for (const inkpeek::game::GameCharacter& character : inkpeek::game::kCharacters) {
    if (!characters.empty()) characters += ' ';
    characters += BashWord(character.name);
  }
  if (!Replace(text, "@BOARDS@", boards) || !Replace(text, "@CHARACTERS@", characters)) {
    std::cerr << "write_completion: " << argv[1] << " needs @BOARDS@ and @CHARACTERS@ once each\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "write_completion: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
