#pragma once
// Finding a text in the viewer's lines as they are shown: without their colour codes and
// without regard to the case of the letters A-Z. The text looked for is taken as it is typed:
// a backtick or a control character in it is a character to find, not a code.
#include <string>
#include <string_view>
#include <vector>

#include "render/colour_text.h"

namespace inkpeek::viewer {

class LineSearch {
 public:
  explicit LineSearch(std::string_view text);

  bool Empty() const { return text_.empty(); }
  // The text shows somewhere in `line`.
  bool Matches(std::string_view line) const;
  // Every place it shows in `line`, in order and not overlapping, counted in shown characters.
  std::vector<render::ShownRange> Places(std::string_view line) const;

 private:
  // The shown characters of `line`, letters in lower case, into shown_.
  std::string_view Shown(std::string_view line) const;

  std::string text_;  // letters in lower case
  mutable std::string shown_;
};

}  // namespace inkpeek::viewer
