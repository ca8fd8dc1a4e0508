#pragma once
// Runs a test inside a directory (INKPEEK.CFG is a bare name in the working directory) and
// goes back to the old one afterwards.
#include <string>

namespace inkpeek::testing {

class WorkingDir {
 public:
  explicit WorkingDir(const std::string& dir);
  ~WorkingDir();
  WorkingDir(const WorkingDir&) = delete;
  WorkingDir& operator=(const WorkingDir&) = delete;

 private:
  std::string old_;
};

}  // namespace inkpeek::testing
