#include "viewer/editor.h"

#include <optional>
#include <string>

#include "host/files.h"
#include "host/process.h"

namespace inkpeek::viewer {

namespace {
constexpr int kProgramNotFound = 2;
}

int RunEditor(Terminal& terminal, std::string_view programPath, std::string_view commandLine) {
  // Nothing would start: spare the sysop the terminal flashing off and back.
  if (programPath.empty()) return kProgramNotFound;

  // The editor gets the file as the host knows it; a name that resolves to nothing (a file
  // the editor is to create, say) goes as typed.
  const std::optional<std::string> hostPath = host::ResolvePath(commandLine);
  const std::string argument = hostPath ? *hostPath : std::string(commandLine);

  terminal.Suspend();
  const int result = host::RunProgram(std::string(programPath), argument);
  // Resume makes the next present draw the whole screen, whatever the editor left on it.
  terminal.Resume();
  return result;
}

}  // namespace inkpeek::viewer
