#pragma once
// The file picker: a list of the files of a directory that match a mask, in a box on the
// screen, with a short and a long view, sorting, zoom, a help window, directories and a typed
// file name or mask, as its options say. A pick can start where the last one ended, so that a
// list comes back as the sysop left it.
#include <string>
#include <string_view>

#include "ui/kit.h"

namespace inkpeek::ui {

// What PickFile's code says.
enum PickFileCode : int {
  kPickChosen = 0,    // a file was chosen or a name typed: the full path is returned
  kPickLeft = 1,      // Esc or F3: empty path; the list was left
  kPickNoMemory = 2,  // the listing could not be held
  kPickNothing = 3,   // nothing matched and no name was typed
  kPickIoError = 99,  // the directory could not be read
};

// The prompt of the file-name entry.
inline constexpr std::string_view kEnterFilenamePrompt = "  Enter filename (or Esc)  ";

// Where a list stood: the directory listed, the entry under the bar and the rows scrolled
// past, and the view and the order the sysop chose.
struct PickFilePlace {
  std::string dir;
  std::string barOn;  // an entry's name as listed
  int topRow = 0;
  bool longView = false;
  bool zoomed = false;
  FileSort sort = FileSort::kName;
  bool descending = false;
};

struct PickedFile {
  int code = kPickNothing;  // a PickFileCode
  // The chosen file's full path (the directory listed, '/', the name; never cut) with code 0,
  // else empty.
  std::string path;
  // Where the list stood when it ended, with the bar on the file chosen.
  PickFilePlace place;
};

// Lists `dir` through `mask` (DOS wildcards, case-insensitive) and lets the sysop choose. With
// `from`, the list starts where that one stood: in its directory (or `dir`, when that cannot
// be read any more), with the bar on the same entry (or the first, when it is gone). A typed
// name of a directory enters it; a typed name of a pipe or a device rings the bell.
PickedFile PickFile(Kit& kit, const PickFileOptions& options, std::string_view dir,
                    std::string_view mask, const PickFilePlace* from = nullptr);

}  // namespace inkpeek::ui
