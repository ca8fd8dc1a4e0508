#include "host/process.h"

#include <windows.h>
// Ours is host::ReplaceFile; the system's is ReplaceFileW, called by that name.
#undef ReplaceFile

#include <optional>
#include <string>
#include <vector>

#include "host/dos_names.h"
#include "host/files.h"
#include "host/io_error.h"
#include "host/os.h"
#include "host/windows/wide.h"

namespace inkpeek::host {
namespace {

int StartErrorCode(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return kFileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return kAccessDenied;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return kNotEnoughMemory;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_BAD_FORMAT:
      return kBadProgramFormat;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    default:
      return kFileNotFound;
  }
}

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && EqualsNoCase(s.substr(s.size() - end.size()), end);
}

// The program file to start: a path as given (".exe" added when it names none), a bare name
// looked up the way the system looks up a command's program (the program's own folder, the
// working folder, the system folders, PATH).
std::optional<std::wstring> FindProgram(const std::string& program) {
  if (program.find_first_of("/\\:") != std::string::npos) {
    for (const std::string& candidate : {program, program + ".exe"}) {
      std::optional<std::string> path = ResolvePath(candidate);
      if (!path) continue;
      const std::wstring wide = windows::WidePath(*path);
      const DWORD attributes = GetFileAttributesW(wide.c_str());
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return wide;
    }
    return std::nullopt;
  }
  const std::wstring name = windows::Widen(program);
  const DWORD need = SearchPathW(nullptr, name.c_str(), L".exe", 0, nullptr, nullptr);
  if (need == 0) return std::nullopt;
  std::wstring found(need, L'\0');
  const DWORD got = SearchPathW(nullptr, name.c_str(), L".exe", need, found.data(), nullptr);
  if (got == 0 || got >= need) return std::nullopt;
  found.resize(got);
  return found;
}

bool IsBatchFile(const std::wstring& file) {
  const std::string narrow = windows::Narrow(file);
  return EndsWithNoCase(narrow, ".bat") || EndsWithNoCase(narrow, ".cmd");
}

}  // namespace

bool ProgramExists(std::string_view name) {
  if (name.empty()) return false;
  const std::optional<std::wstring> file = FindProgram(std::string(name));
  return file && !IsBatchFile(*file);
}

// Notepad is on every Windows: what a sysop who has named no editor gets.
std::string_view HostDefaultEditor() {
  return "notepad.exe";
}

int os::StartAndWait(const std::vector<std::string>& command) {
  const std::string& program = command[0];
  std::optional<std::wstring> file = FindProgram(program);
  if (!file) return kFileNotFound;
  // A batch file would run through the command interpreter, which reads its command line by
  // rules of its own: only programs are started.
  if (IsBatchFile(*file)) return kBadProgramFormat;

  // The program's name as given, then each argument quoted the way the program's C runtime
  // splits them again.
  std::wstring commandLine = L"\"" + windows::Widen(program) + L"\"";
  for (std::size_t i = 1; i < command.size(); ++i) {
    commandLine += L" " + windows::QuoteArgument(windows::Widen(command[i]));
  }
  std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // On the same console, with the sysop's buffer active (the terminal hands it over first);
  // no handles of ours go to the child.
  if (!CreateProcessW(file->c_str(), mutableLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info)) {
    return StartErrorCode(GetLastError());
  }
  CloseHandle(info.hThread);
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(info.hProcess, &code)) code = 0;
  CloseHandle(info.hProcess);
  // The DOS way: the exit code in the low byte, how it ended in the high byte. A program that
  // ended by an exception (an NTSTATUS such as 0xC0000005) did not end normally.
  if (code <= 0xFF) return static_cast<int>(code);
  return 0x100 | static_cast<int>(code & 0xFF);
}

}  // namespace inkpeek::host
