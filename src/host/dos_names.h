#pragma once
// DOS names on every host: components and wildcards, on the separators of host/files.h and the
// ASCII case of screen/ascii.h. Shared by the POSIX and Windows file code; the rest of the
// program sees only host/files.h.
#include <string_view>
#include <vector>

#include "host/files.h"
#include "screen/ascii.h"

namespace inkpeek::host {

bool HasWildcard(std::string_view s);

// A DOS name cut into its components. Empty components (doubled separators) are dropped.
struct SplitName {
  bool absolute = false;
  bool trailingSeparator = false;
  std::vector<std::string_view> parts;
};

SplitName Split(std::string_view name);

}  // namespace inkpeek::host
