#include "viewer/editor.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "host/files.h"
#include "host/process.h"

namespace inkpeek::viewer {

namespace {

constexpr int kProgramNotFound = 2;

bool OnlyBlanks(std::string_view setting) {
  return setting.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

std::string ChooseEditor(std::string_view configured, const char* visual, const char* editor,
                         std::string_view hostDefault) {
  for (const std::string_view setting :
       {configured, std::string_view(visual != nullptr ? visual : ""),
        std::string_view(editor != nullptr ? editor : ""), hostDefault}) {
    if (!OnlyBlanks(setting)) return std::string(setting);
  }
  return "";
}

int RunEditor(Terminal& terminal, std::string_view programPath, std::string_view commandLine) {
  const std::string setting = ChooseEditor(programPath, std::getenv("VISUAL"),
                                           std::getenv("EDITOR"), host::HostDefaultEditor());
  std::vector<std::string> command = host::EditorCommandWords(setting);
  // Nothing would start: spare the sysop the terminal flashing off and back.
  if (command.empty()) return kProgramNotFound;

  // The editor gets the file as the host knows it; a name that resolves to nothing (a file
  // the editor is to create, say) goes as typed.
  const std::optional<std::string> hostPath = host::ResolvePath(commandLine);
  const std::string argument = hostPath ? *hostPath : std::string(commandLine);
  if (!argument.empty()) command.push_back(argument);

  terminal.Suspend();
  const int result = host::RunCommand(command);
  // Resume makes the next present draw the whole screen, whatever the editor left on it.
  terminal.Resume();
  return result;
}

}  // namespace inkpeek::viewer
