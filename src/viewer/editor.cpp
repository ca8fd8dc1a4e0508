#include "viewer/editor.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/io_error.h"
#include "host/process.h"

namespace inkpeek::viewer {

namespace {

constexpr int kProgramNotFound = 2;

bool OnlyBlanks(std::string_view setting) {
  return setting.find_first_not_of(" \t") == std::string_view::npos;
}

// RunCommand's result of a start that failed and of an exit code look alike: a program that
// cannot be started as it is says which it was.
std::string EditorProblem(const std::string& program, int result) {
  if (result > 0xFF) return "The editor was ended by signal " + std::to_string(result & 0xFF) + ".";
  if (!host::ProgramExists(program)) {
    // The end of a long path names the program; the message box has one line.
    constexpr std::size_t kShown = 30;
    const std::string shown =
        program.size() > kShown ? "..." + program.substr(program.size() - kShown + 3) : program;
    return "Editor " + host::SayIoError(shown, result) + ".";
  }
  return "The editor ended with exit code " + std::to_string(result) + ".";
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

int RunEditor(Terminal& terminal, std::string_view programPath, std::string_view commandLine,
              std::string* problem) {
  if (problem != nullptr) problem->clear();
  const std::string setting = ChooseEditor(programPath, std::getenv("VISUAL"),
                                           std::getenv("EDITOR"), host::HostDefaultEditor());
  std::vector<std::string> command = host::EditorCommandWords(setting);
  // Nothing would start: spare the sysop the terminal flashing off and back.
  if (command.empty()) {
    if (problem != nullptr) *problem = "No editor is set: J sets one (or $VISUAL or $EDITOR).";
    return kProgramNotFound;
  }

  // The editor gets the file as the host knows it; a name that resolves to nothing (a file
  // the editor is to create, say) goes as typed.
  const std::optional<std::string> hostPath = host::ResolvePath(commandLine);
  const std::string argument = hostPath ? *hostPath : std::string(commandLine);
  if (!argument.empty()) command.push_back(argument);

  terminal.Suspend();
  const int result = host::RunCommand(command);
  // Resume makes the next present draw the whole screen, whatever the editor left on it.
  terminal.Resume();
  if (problem != nullptr && result != 0) *problem = EditorProblem(command.front(), result);
  return result;
}

}  // namespace inkpeek::viewer
