#include "host/name_root.h"

#include "host/dos_names.h"
#include "host/files.h"

namespace inkpeek::host {
namespace {

#ifdef _WIN32
bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The end of the component that starts at `from` (the separator after it, or the name's end).
std::size_t ComponentEnd(std::string_view name, std::size_t from) {
  while (from < name.size() && !IsSeparator(name[from])) ++from;
  return from;
}
#endif

}  // namespace

std::size_t RootLength(std::string_view name) {
#ifdef _WIN32
  if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') {
    return name.size() >= 3 && IsSeparator(name[2]) ? 3 : 2;
  }
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
    // \\server\share: both components belong to the root, with the separator after them.
    const std::size_t server = ComponentEnd(name, 2);
    if (server == 2 || server == name.size()) return name.size();
    const std::size_t share = ComponentEnd(name, server + 1);
    return share < name.size() ? share + 1 : share;
  }
#endif
  return !name.empty() && IsSeparator(name[0]) ? 1 : 0;
}

bool IsDriveRelativeRoot(std::string_view root) {
#ifdef _WIN32
  return root.size() == 2 && RootLength(root) == 2 && root[1] == ':';
#else
  (void)root;
  return false;
#endif
}

std::size_t MaskStart(std::string_view typed) {
#ifdef _WIN32
  const std::size_t sep = typed.find_last_of("/\\");
  const std::size_t start = sep == std::string_view::npos ? RootLength(typed) : sep + 1;
  if (start >= typed.size() || HasWildcard(typed.substr(0, start))) return 0;
  return start;
#else
  (void)typed;
  return 0;
#endif
}

}  // namespace inkpeek::host
