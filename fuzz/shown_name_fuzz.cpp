// Host names as the screen shows them, on arbitrary bytes: never more cells than bytes, the
// separators where they were, ASCII and names that are not UTF-8 as they are, and a name typed
// as it is shown always leading back to the same cells.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "screen/shown_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkpeek;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string shown = ShownName(name);
  if (shown.size() > name.size()) std::abort();
  auto separators = [](std::string_view s) {
    return std::count_if(s.begin(), s.end(), [](char c) { return c == '/' || c == '\\'; });
  };
  if (separators(shown) != separators(name)) std::abort();
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii && shown != name) std::abort();
  // The input read as typed code page 437 cells: its UTF-8 form shows as those cells again.
  if (const auto utf8 = Utf8OfTyped(name)) {
    if (ascii || ShownName(*utf8) != name) std::abort();
  } else if (!ascii) {
    std::abort();
  }
  return 0;
}
