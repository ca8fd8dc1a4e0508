#pragma once
// The any-file list as the program lays it out, for the file list's tests: its box in columns
// 13-70 and rows 4-20, the long view's name from column 15 (25 wide), the size in columns
// 41-49, the date in 52-61, the time in 64-68.
#include "ui/file_picker.h"

namespace inkpeek::ui::testlayout {

inline constexpr int kAnyX1 = 13;
inline constexpr int kAnyY1 = 4;
inline constexpr int kAnyRows = 15;

inline PickFileOptions AnyOptions() {
  PickFileOptions o;
  o.left = kAnyX1;
  o.top = kAnyY1;
  o.rows = kAnyRows;
  o.longView = true;
  o.shortColumns = 4;
  o.directories = true;
  o.typedNameEntry = true;
  return o;
}

}  // namespace inkpeek::ui::testlayout
