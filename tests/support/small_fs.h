#pragma once
// A real small file system for the tests of a full or read-only disk: a size-limited tmpfs
// mounted for the object's lifetime. Mounting needs root (POSIX); elsewhere Mounted() is false
// and Why() says why, for the test's skip message.
#include <cstddef>
#include <string>

namespace inkpeek::testing {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::size_t bytes = 256 * 1024);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  // The mount point: a directory anyone may enter.
  const std::string& Path() const { return path_; }
  // Takes every free byte, so that the next write that needs a new block fails (no space).
  bool Fill();
  // Remounts it read-only: every write fails (read-only file system).
  bool MakeReadOnly();

 private:
  std::string path_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace inkpeek::testing
