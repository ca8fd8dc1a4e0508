/*
 * Makes pipes, links and a file that fails to read with POSIX calls, and hands out its lists as
 * statics built on first use.
 */
#include "support/unusual_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "host/files.h"

namespace inkpeek::testing {
namespace {

bool MakePipe(const std::string& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}

// A symbolic link needs no root, as a device node would, and opening it leads to a device that
// never reaches an end.
bool MakeDeviceLink(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_symlink("/dev/zero", path, ec);
  return !ec;
}

}  // namespace

const std::vector<UnusualFile>& UnusualFiles() {
  static const std::vector<UnusualFile> files{{"a pipe", MakePipe}, {"a device", MakeDeviceLink}};
  return files;
}

const std::vector<std::string>& DevicePaths() {
  static const std::vector<std::string> devices{"/dev/zero", "/dev/null"};
  return devices;
}

std::string WhyHeldFilesKeepTheirName() {
  return "";
}

std::string MakeFileThatFailsToRead(const std::string& path) {
  // Memory at address 0 is never mapped: reading the link gives an I/O error.
  std::error_code ec;
  std::filesystem::create_symlink("/proc/self/mem", path, ec);
  // A name already at `path` makes the link fail too, and gives this same reason.
  if (ec || host::KindOf(path) != host::FileKind::kRegular) return "no /proc/self/mem here";
  return "";
}

}  // namespace inkpeek::testing
