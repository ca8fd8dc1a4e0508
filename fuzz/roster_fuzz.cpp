// The player-file reader on arbitrary bytes: it must never read past the data, and what it
// lists must keep the roster's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkpeek::game;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto handles = ParseRoster(bytes, true);
  const auto realNames = ParseRoster(bytes, false);
  // Both lists come from the same records.
  if (handles.size() != realNames.size()) std::abort();
  if (handles.size() > kMaxRosterNames || handles.size() > size / kPlayerRecordSize) std::abort();
  for (const auto& h : handles) {
    if (h.size() > 20 || h == "X" || h.find('`') != std::string_view::npos) std::abort();
  }
  for (const auto& r : realNames)
    if (r.size() > kRosterNameMax) std::abort();
  return 0;
}
