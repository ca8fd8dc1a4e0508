#pragma once
// Settings of the kit's input field and pickers that the program fills in before a call.
#include <cstdint>
#include <functional>

#include "ui/colours.h"

namespace inkpeek::ui {

struct FieldSettings {
  std::uint8_t fill = 250;  // FieldFill: shown in the empty part of a field
  int promptFg = Fg(Role::kPrompt);
  int promptBg = Bg(Role::kPrompt);  // prompt and frame background
};

// What the list picker's key hook tells it to do with the key it has just read.
enum class ListAction { kGoOn, kStop };

struct ListSettings {
  int topRow = 0;  // 0: the box is centred vertically
  int rows = 10;   // rows of items shown
  std::uint8_t leftMark = ' ';
  std::uint8_t rightMark = ' ';
  bool tagging = false;  // Space tags items
  // Called after every key with the GetKey code (which it may change) and the item under the
  // bar; kStop ends the list on that key.
  std::function<ListAction(int& key, int current)> keyHook;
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
  bool directories = false;     // listed and entered with Enter, Alt-C and Alt-B
  bool typedNameEntry = false;  // a typed printable character opens the file-name entry
  bool restoreScreen = true;
};

}  // namespace inkpeek::ui
