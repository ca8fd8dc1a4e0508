#pragma once
// Between the program's bytes and Windows' wide-character calls: names, paths and the run-time
// error numbers of Windows' error codes. Windows host code only.
#include <cstdint>
#include <string>
#include <string_view>

namespace inkpeek::host::windows {

// A name of the program's as UTF-16: UTF-8 when it is valid UTF-8 (what names read from the
// system are given as), else byte by byte as code page 437 (what the sysop types on the
// program's screens).
std::wstring Widen(std::string_view bytes);

// A name from the system in the program's bytes: UTF-8.
std::string Narrow(std::wstring_view wide);

// A DOS name as a Windows path in the program's bytes: both separators read as '\', doubled
// separators taken as one (the two of a network path's start kept), a trailing separator
// dropped unless it is the root's. `trailing` says whether there was one.
std::string NormalName(std::string_view name, bool* trailing = nullptr);

// The directory part of a normal name ("" for a bare name, "C:\" and "\" kept whole), and
// the last component.
std::string DirPart(const std::string& path);
std::string LastPart(const std::string& path);

// The whole path of a wide name; empty when the system cannot make one.
std::wstring FullPath(const std::wstring& path);

// A normal name for the wide-character file calls. A path too long for the classic limit is
// made absolute and given the long-path prefix, which lifts the limit wherever the file
// system allows longer ones.
std::wstring WidePath(const std::string& path);

// One argument of a command line, quoted so that a Windows program's C runtime (and
// CommandLineToArgvW) reads it back as it is.
std::wstring QuoteArgument(const std::wstring& arg);

// The run-time error number of a Windows error code: 2, 3, 4 and 5 are the DOS numbers
// themselves; sharing and lock violations are access denied; anything else a read or a write
// error.
int RunTimeError(std::uint32_t windowsError, bool writing);

}  // namespace inkpeek::host::windows
