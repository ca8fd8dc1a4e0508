#include "host/process.h"

#include "host/io_error.h"
#include "host/os.h"

namespace inkpeek::host {

int RunCommand(const std::vector<std::string>& command) {
  if (command.empty() || command[0].empty()) return kFileNotFound;
  return os::StartAndWait(command);
}

int RunProgram(const std::string& program, const std::string& argument) {
  std::vector<std::string> command{program};
  if (!argument.empty()) command.push_back(argument);
  return RunCommand(command);
}

}  // namespace inkpeek::host
