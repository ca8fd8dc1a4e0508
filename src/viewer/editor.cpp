#include "viewer/editor.h"

#include <optional>
#include <string>

#include "app/app.h"
#include "platform/files.h"
#include "platform/process.h"

namespace inkpeek::viewer {

namespace {
constexpr int kProgramNotFound = 2;
}

int RunEditor(App& app, std::string_view programPath, std::string_view commandLine) {
  // Nothing would start: spare the sysop the terminal flashing off and back.
  if (programPath.empty()) return kProgramNotFound;

  // The editor gets the file as the host knows it; a name that resolves to nothing (a file
  // the editor is to create, say) goes as typed.
  const std::optional<std::string> hostPath = platform::ResolvePath(commandLine);
  const std::string argument = hostPath ? *hostPath : std::string(commandLine);

  ui::Terminal& terminal = app.kit.terminal();
  terminal.Suspend();
  const int result = platform::RunProgram(std::string(programPath), argument);
  // Resume makes the next present draw the whole screen, whatever the editor left on it.
  terminal.Resume();
  return result;
}

}  // namespace inkpeek::viewer
