#pragma once
// The file picker: a list of the files of a directory that match a mask, in a box on the
// screen, with a short and a long view, sorting, zoom, a help window, directories and a typed
// file name or mask, as its options say. A pick can start where the last one ended, so that a
// list comes back as the sysop left it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/key_table.h"
#include "ui/kit.h"

namespace inkpeek::ui {

// How a pick ended.
enum class PickFileCode {
  kChosen,    // a file was chosen or a name typed: the full path is returned
  kLeft,      // Esc or F3: empty path; the list was left
  kNoMemory,  // the listing could not be held
  kNothing,   // nothing matched and no name was typed
  kIoError,   // the directory could not be read
};

enum class FileSort { kDos, kName, kExtension, kSize, kTime };

struct PickFileOptions {
  int left = 1;  // left column of the list box
  int top = 1;   // top row
  int rows = 10;
  bool longView = false;  // one file per row with size, date and time
  int shortColumns = 1;   // columns of names in the short view
  bool headerPanel = false;
  bool escLeaves = true;
  FileSort sort = FileSort::kName;
  bool descending = false;
  bool directories = false;      // listed and entered with Enter, Alt-C and Alt-B
  bool typedNameEntry = false;   // a typed printable character opens the file-name entry
  std::uint8_t entryFill = 250;  // shown in the empty part of the file-name entry
  bool restoreScreen = true;
  // A list that grows with the window: called after the window changed size to paint the screen
  // under the list at its new size and to set the list's place and rows for it.
  std::function<void(PickFileOptions& options)> resized;
  // Names compare their runs of digits by value (MAIL2 before MAIL10) in every order that
  // compares names.
  bool numberOrder = false;
  // Whose a listed file is, shown beside its name where the view leaves room for it; empty for
  // nobody.
  std::function<std::string(const std::string& name)> owner;
};

// What the keys of the list do.
enum class FileListCommand {
  kUp,
  kDown,
  kLeft,
  kRight,
  kPageUp,
  kPageDown,
  kFirst,
  kLast,
  kChoose,
  kView,
  kSortDos,
  kSortName,
  kSortExtension,
  kSortSize,
  kSortTime,
  kReverse,
  kZoom,
  kChangeInto,
  kBack,
  kTypeName,
  kLeave,
  kHelp,
};

// The list's keys with the options given: directories, a typed name and Esc only where they
// are on. Its F1 window lists them.
KeyTable<FileListCommand> FileListKeys(const PickFileOptions& options);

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
  PickFileCode code = PickFileCode::kNothing;
  // The chosen file's full path (the directory listed, '/', the name; never cut) when chosen,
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
                    std::string_view mask, const std::optional<PickFilePlace>& from = {});
// The same with the list's keys given.
PickedFile PickFile(Kit& kit, const PickFileOptions& options, std::string_view dir,
                    std::string_view mask, const std::optional<PickFilePlace>& from,
                    const KeyTable<FileListCommand>& keys);

}  // namespace inkpeek::ui
