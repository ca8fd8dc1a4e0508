#pragma once
// The file picker: a list of the files of a directory that match a mask, in a box on the
// screen, with a short and a long view, sorting, zoom, a help window, directories and a typed
// file name or mask, as kit.pickFile sets them. kit.pickFile is reset to its defaults after
// each call.
#include <string>
#include <string_view>

#include "ui/kit.h"

namespace inkpeek::ui {

// What PickFile's code says.
enum PickFileCode : int {
  kPickChosen = 0,    // a file was chosen or a name typed: the full path is returned
  kPickLeft = 1,      // Esc or F3: empty path, kit.PickFileLeft set
  kPickNoMemory = 2,  // the listing could not be held
  kPickNothing = 3,   // nothing matched and no name was typed
  kPickIoError = 99,  // the directory could not be read
};

// The prompt of the file-name entry.
inline constexpr std::string_view kEnterFilenamePrompt = "  Enter filename (or Esc)  ";

// Lists `dir` through `mask` (DOS wildcards, case-insensitive) and lets the sysop choose.
// Returns the chosen file's full path (the current directory, '/', the name; never cut) with
// code 0, or an empty string with one of the other codes. A typed name of a directory enters
// it; a typed name of a pipe or a device rings the bell.
std::string PickFile(Kit& kit, std::string_view dir, std::string_view mask, int& code);

}  // namespace inkpeek::ui
