#include "host/dos_names.h"

#include <string>

#include "host/files.h"

namespace inkpeek::host {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

std::string_view LastComponent(std::string_view name) {
  const std::size_t sep = name.find_last_of("/\\");
  return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

bool HasWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

SplitName Split(std::string_view name) {
  SplitName out;
  out.absolute = !name.empty() && IsSeparator(name.front());
  out.trailingSeparator = !name.empty() && IsSeparator(name.back());
  std::size_t pos = 0;
  while (pos < name.size()) {
    while (pos < name.size() && IsSeparator(name[pos])) ++pos;
    std::size_t end = pos;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (end > pos) out.parts.push_back(name.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

bool WildcardMatch(std::string_view mask, std::string_view name) {
  // Plain glob with one backtrack point: on a mismatch the last '*' takes one more
  // character, so the work is bounded by mask length times name length.
  auto glob = [](std::string_view m, std::string_view n) {
    std::size_t mi = 0, ni = 0;
    std::size_t starMask = std::string_view::npos, starName = 0;
    while (ni < n.size()) {
      if (mi < m.size() && m[mi] == '*') {
        starMask = mi++;
        starName = ni;
      } else if (mi < m.size() && (m[mi] == '?' || AsciiLower(m[mi]) == AsciiLower(n[ni]))) {
        ++mi;
        ++ni;
      } else if (starMask != std::string_view::npos) {
        mi = starMask + 1;
        ni = ++starName;
      } else {
        return false;
      }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    return mi == m.size();
  };
  if (glob(mask, name)) return true;
  // DOS matches name and extension apart: a mask ending in ".*" also takes a name without an
  // extension ("*.*" every name, "MAIL*.*" also "MAIL1").
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return glob(mask.substr(0, mask.size() - 2), name);
  }
  return false;
}

std::string ShownPath(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (IsSeparator(c)) c = kPathSeparator;
  return out;
}

}  // namespace inkpeek::host
