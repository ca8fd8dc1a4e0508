#pragma once
// Names that are there but are no regular file, as a test on this host can make them: reading
// one could block (a pipe with no writer) or never end (a device). Each host has its own list;
// a test runs its common cases everywhere and these beside them where the host has any.
#include <string>
#include <vector>

namespace inkpeek::testing {

struct UnusualFile {
  const char* what;  // "a pipe", "a device": for the test's trace
  // Makes it at `path` (whose directory exists); false when it could not.
  bool (*make)(const std::string& path);
};

// Empty where the host gives a test none to make.
const std::vector<UnusualFile>& UnusualFiles();

// Devices the system has under names of their own, as a sysop could name them.
const std::vector<std::string>& DevicePaths();

// Whether a file the program holds open goes by its name: renamed over, or removed with its
// directory, while the viewer shows it, as a game does to a board. "" when it does; otherwise
// why not here, for the test's skip.
std::string WhyHeldFilesKeepTheirName();

// Makes at `path` a name that is a regular file to look at but whose reading fails with an I/O
// error. Returns "" when it did; otherwise why this host cannot, for the test's skip.
std::string MakeFileThatFailsToRead(const std::string& path);

}  // namespace inkpeek::testing
