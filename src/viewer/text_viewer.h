#pragma once
// The scrolling text viewer that every "view" action ends in.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ui/key_table.h"
#include "ui/kit.h"

namespace inkpeek::viewer {

// A line of a viewed file keeps its first 1 MiB: all of any line a text holds can be scrolled
// to, and a big file's lines are still read in groups of bounded size.
inline constexpr std::size_t kViewLineMax = std::size_t{1} << 20;

// What the viewer keeps from one file to the next, for the whole run.
struct ViewerMemory {
  std::string search;  // the text last searched for
};

// Shows `file` (a DOS-style name) full screen until Esc; returns at once when it does not exist.
// E runs the editor at `editorPath` on it. Add is offered exactly when an action is handed in
// (board posting); when the action has changed the file, it is shown afresh at its last page,
// where a post goes. While the sysop presses nothing the file is looked at once a second and
// shown again when it has changed; its removal ends the viewer.
void ViewTextFile(ui::Kit& kit, std::string_view file, std::string_view editorPath,
                  ViewerMemory& memory, const std::function<void()>& addAction = {});

// `name` in at most `room` cells: as it is where it fits, else shortened in the middle with
// "..." (three ASCII dots: the program's stand-in for a missing character would read as one of
// the name's own), keeping the first directories and the file's own name whole where they fit.
std::string StatusName(std::string_view name, std::size_t room);

// What the viewer's keys do.
enum class ViewerCommand {
  kLineUp,
  kLineDown,
  kPageUp,
  kPageDown,
  kFirstLine,
  kLastPage,
  kScrollLeft,   // half a window sideways: lines wider than the window are cut at its edge
  kScrollRight,
  kSearch,
  kNextMatch,
  kPreviousMatch,
  kEdit,
  kAdd,
  kHelp,
  // Pressed in the terminal itself, which draws the whole screen again and passes no key on;
  // the table names it so that the F1 window lists it with the others.
  kRedraw,
  kLeave,
};

// The viewer's keys, Add among them on a board; its key help row and its F1 window are made
// from them.
ui::KeyTable<ViewerCommand> ViewerKeys(bool board);

// The same viewer with its keys given.
void ViewTextFile(ui::Kit& kit, std::string_view file, std::string_view editorPath,
                  ViewerMemory& memory, const std::function<void()>& addAction,
                  const ui::KeyTable<ViewerCommand>& table);

}  // namespace inkpeek::viewer
