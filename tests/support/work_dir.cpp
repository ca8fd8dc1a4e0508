/*
 * Moves the process into a directory while an object lives, and back when it goes.
 */
#include "support/work_dir.h"

#include <filesystem>

namespace inkpeek::testing {

WorkingDir::WorkingDir(const std::string& dir) : old_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

WorkingDir::~WorkingDir() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
}

}  // namespace inkpeek::testing
