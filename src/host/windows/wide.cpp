#include "host/windows/wide.h"

#include <windows.h>

#include "host/dos_names.h"
#include "host/io_error.h"
#include "screen/cp437.h"

namespace inkpeek::host::windows {
namespace {

// Paths from this length on go through the long-path form: the classic limit is 260 with the
// terminating zero, and a directory must leave room for an 8.3 name under it.
constexpr std::size_t kClassicPathLimit = 248;

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

std::wstring Widen(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int wideSize =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wideSize > 0) {
    std::wstring out(static_cast<std::size_t>(wideSize), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data(), wideSize);
    return out;
  }
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    out += b < 128 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(Cp437ToUnicode(b));
  }
  return out;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int narrowSize =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (narrowSize <= 0) return {};
  std::string out(static_cast<std::size_t>(narrowSize), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), narrowSize, nullptr, nullptr);
  return out;
}

std::string NormalName(std::string_view name, bool* trailing) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  // A network path (\\server\share) and the long-path and device forms (\\?\, \\.\) begin
  // with two separators that are one mark, not a doubled separator.
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
    out = "\\\\";
    i = 2;
  }
  for (; i < name.size(); ++i) {
    if (IsSeparator(name[i])) {
      if (!out.empty() && out.back() == '\\') continue;
      out += '\\';
    } else {
      out += name[i];
    }
  }
  if (trailing != nullptr) *trailing = !name.empty() && IsSeparator(name.back());
  const bool root = out == "\\" || out == "\\\\" || (out.size() == 3 && HasDrive(out));
  if (!root && out.size() > 1 && out.back() == '\\') out.pop_back();
  return out;
}

std::string DirPart(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return HasDrive(path) ? path.substr(0, 2) : std::string();
  if (slash == 0) return "\\";
  if (slash == 2 && HasDrive(path)) return path.substr(0, 3);
  if (slash == 1 && path[0] == '\\') return "\\\\";
  return path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  if (slash != std::string::npos) return path.substr(slash + 1);
  return HasDrive(path) ? path.substr(2) : path;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return {};
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return {};
  full.resize(got);
  return full;
}

std::wstring WidePath(const std::string& path) {
  if (path.empty()) return L".";
  std::wstring wide = Widen(path);
  if (wide.size() < kClassicPathLimit || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const std::wstring full = FullPath(wide);
  if (full.empty()) return wide;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The command line the way Windows programs split it (the C runtime's rules, as
// CommandLineToArgvW has them): an argument with a space, a tab or a quote goes in quotes,
// a quote inside is escaped, and backslashes before a quote, or before the closing one, are
// doubled. Backslashes anywhere else are taken as they are, so paths need nothing.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

int RunTimeError(std::uint32_t windowsError, bool writing) {
  switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
      return writing ? kPathNotFound : kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_NET_RESP:
    case ERROR_NOT_READY:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_DELETE_PENDING:
    case ERROR_CANT_ACCESS_FILE:
      return kAccessDenied;
    default:  // a disk full, a bad sector, a network gone and the rest
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

}  // namespace inkpeek::host::windows
