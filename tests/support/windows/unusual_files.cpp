#include "support/unusual_files.h"

namespace inkpeek::testing {

// A Windows program makes no pipe or device under a name of its own choosing in a directory.
const std::vector<UnusualFile>& UnusualFiles() {
  static const std::vector<UnusualFile> none;
  return none;
}

// Windows' devices (NUL, CON) are names in every directory rather than paths of their own.
const std::vector<std::string>& DevicePaths() {
  static const std::vector<std::string> none;
  return none;
}

std::string WhyHeldFilesKeepTheirName() {
  return "a file held open keeps its name here until it is closed: it is not renamed over, and "
         "removed it stays until the viewer lets go";
}

std::string MakeFileThatFailsToRead(const std::string&) {
  return "Windows has no file a test can make whose reading fails";
}

}  // namespace inkpeek::testing
