#pragma once
// DOS names on every host: separators, ASCII case, components and wildcards. Shared by the
// POSIX and Windows file code; the rest of the program sees only host/files.h.
#include <string_view>
#include <vector>

namespace inkpeek::host {

bool IsSeparator(char c);  // a slash or a backslash, on every host
char AsciiLower(char c);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool HasWildcard(std::string_view s);

// A DOS name cut into its components. Empty components (doubled separators) are dropped.
struct SplitName {
  bool absolute = false;
  bool trailingSeparator = false;
  std::vector<std::string_view> parts;
};

SplitName Split(std::string_view name);

}  // namespace inkpeek::host
