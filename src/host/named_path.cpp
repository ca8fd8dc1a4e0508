#include <string>

#include "host/files.h"

#ifdef _WIN32
#include <windows.h>

#include "host/windows/wide.h"
#else
#include <climits>
#include <cstdlib>
#endif

namespace inkpeek::host {
namespace {

// The full name of the directory `dir` names, "." and ".." worked out.
std::optional<std::string> FullName(std::string_view dir) {
#ifdef _WIN32
  // Windows works out "." and ".." from the name itself, as it opens names.
  const std::wstring wide = windows::Widen(windows::NormalName(dir));
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return std::nullopt;
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return std::nullopt;
  full.resize(got);
  return windows::Narrow(full);
#else
  // ".." is the parent the system lists, past a symbolic link too: its real name.
  const std::optional<std::string> path = ResolvePath(dir);
  if (!path) return std::nullopt;
  char* real = realpath(path->empty() ? "." : path->c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string out(real);
  std::free(real);
  return out;
#endif
}

}  // namespace

std::string NamedPath(std::string_view name) {
  // The end of the last "." or ".." component: all up to it is one directory to name.
  std::size_t dotsEnd = std::string_view::npos;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t end = at;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view part = name.substr(at, end - at);
    if (part == "." || part == "..") dotsEnd = end;
    at = end + 1;
  }
  if (dotsEnd == std::string_view::npos) return std::string(name);
  std::optional<std::string> out = FullName(name.substr(0, dotsEnd));
  if (!out) return std::string(name);
  std::string_view rest = name.substr(dotsEnd);
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  if (!rest.empty()) {
    if (out->empty() || !IsSeparator(out->back())) *out += kPathSeparator;
    out->append(rest);
  }
  return *out;
}

}  // namespace inkpeek::host
