/*
 * Cuts an editor setting into words at spaces and tabs, unless the whole setting names an existing
 * program.
 */
#include "host/process.h"

namespace inkpeek::host {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> EditorCommandWords(std::string_view setting) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < setting.size()) {
    while (pos < setting.size() && IsBlank(setting[pos])) ++pos;
    std::size_t end = pos;
    while (end < setting.size() && !IsBlank(setting[end])) ++end;
    // Trailing blanks leave end equal to pos, so a setting of blanks alone gives no words.
    if (end > pos) words.emplace_back(setting.substr(pos, end - pos));
    pos = end;
  }
  // "C:\Program Files\Ed\ed.exe", "/opt/My Editor/ed": blanks inside one program's name.
  if (words.size() > 1 && ProgramExists(setting)) return {std::string(setting)};
  return words;
}

}  // namespace inkpeek::host
