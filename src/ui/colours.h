#pragma once
// The colours of the screens, each named by the part it plays: a part looks the same on every
// screen that shows it, and its colours change here alone. DOS colours: foreground 0-15,
// background 0-7.
#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/screen.h"

namespace inkpeek::ui {

enum class Role {
  kBackground,  // the patterned ground behind the screens
  kWindow,      // framed windows and their texts, menu titles, texts on the blue screens
  kMessage,     // message boxes
  kNote,        // a note on blue: the viewer's status row and search prompt, the roster's keys
  kItem,        // menu and list items
  kBar,         // the bar on the item chosen
  kListFrame,   // the frames and titles of the lists
  kDirectory,   // a directory in the file list
  kKeys,        // the text of a window of keys (F1)
  kKeyNames,    // the keys in it
  kField,       // what is typed into a field or the file list's name entry
  kPrompt,      // a field's prompt and frame, unless a screen sets its own
  kNameEntry,   // the file list's name entry window
  kShadow,      // the shadow of a window or a field
  kViewerBar,   // the viewer's title and key rows
  kPlainText,   // text before any colour code: the viewer's, and the console's after it
  kCleared,     // the screen cleared before the viewer draws
  kSearchMark,  // matches of the viewer's search: readable whatever colour the text is in
  kCutEdge,     // the viewer's mark at an edge that a long line goes on beyond
};

struct Colours {
  int fg;
  int bg;
};

struct RoleColours {
  Role role;
  Colours colours;
};

// In the order of Role, so that a role's row is found by its number.
inline constexpr std::array<RoleColours, 19> kRoleColours{{
    {Role::kBackground, {0, 1}}, {Role::kWindow, {15, 1}},    {Role::kMessage, {15, 4}},
    {Role::kNote, {14, 1}},      {Role::kItem, {7, 1}},       {Role::kBar, {15, 4}},
    {Role::kListFrame, {14, 1}}, {Role::kDirectory, {15, 1}}, {Role::kKeys, {0, 7}},
    {Role::kKeyNames, {1, 7}},   {Role::kField, {0, 7}},      {Role::kPrompt, {15, 0}},
    {Role::kNameEntry, {15, 3}}, {Role::kShadow, {8, 0}},     {Role::kViewerBar, {15, 1}},
    {Role::kPlainText, {7, 0}},  {Role::kCleared, {0, 0}},    {Role::kSearchMark, {0, 7}},
    {Role::kCutEdge, {15, 1}},
}};

constexpr bool RoleColoursInRoleOrder() {
  for (std::size_t i = 0; i < kRoleColours.size(); ++i)
    if (static_cast<std::size_t>(kRoleColours[i].role) != i) return false;
  return true;
}
static_assert(RoleColoursInRoleOrder());

constexpr Colours ColoursOf(Role role) {
  return kRoleColours[static_cast<std::size_t>(role)].colours;
}
constexpr int Fg(Role role) {
  return ColoursOf(role).fg;
}
constexpr int Bg(Role role) {
  return ColoursOf(role).bg;
}
constexpr std::uint8_t AttrOf(Role role) {
  return Attr(Fg(role), Bg(role));
}

}  // namespace inkpeek::ui
