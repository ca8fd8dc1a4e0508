/*
 * Mounts a tmpfs of the given size on a fresh temporary directory and takes both away on
 * destruction. When the user is not root, or making the directory or mounting fails, mounted_
 * stays false, why_ holds the reason, and Fill and MakeReadOnly return false. The Windows half
 * always ends up in that state.
 */
#include "support/small_fs.h"

#ifdef _WIN32

namespace inkpeek::testing {

SmallFileSystem::SmallFileSystem(std::size_t) : why_("no small file system can be mounted here") {}
SmallFileSystem::~SmallFileSystem() = default;
bool SmallFileSystem::Fill() {
  return false;
}
bool SmallFileSystem::MakeReadOnly() {
  return false;
}

}  // namespace inkpeek::testing

#else

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace inkpeek::testing {

SmallFileSystem::SmallFileSystem(std::size_t bytes) {
  if (geteuid() != 0) {
    why_ = "mounting a small file system for a full or read-only disk needs root";
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "inkpeek-fs-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's, so it needs a writable copy ending in a zero
  // byte.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    why_ = std::string("no directory to mount on: ") + std::strerror(errno);
    return;
  }
  path_ = buf.data();
  const std::string data = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, data.c_str()) != 0) {
    why_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    rmdir(path_.c_str());
    return;
  }
  mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
  // MNT_DETACH succeeds even while a file in the mount is open. It comes before rmdir, which
  // cannot remove a mount point.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) rmdir(path_.c_str());
}

bool SmallFileSystem::Fill() {
  if (!mounted_) return false;
  const std::string filler = path_ + "/.filler";
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return errno == ENOSPC;
  // Big pieces first, then single bytes, until not one more fits.
  static const std::vector<char> block(64 * 1024, 'x');
  // Each size fills the gap the one before could not. A short write ends a loop without setting
  // errno, but the single-byte loop ends on an error that does.
  for (std::size_t piece : {block.size(), std::size_t{4096}, std::size_t{1}}) {
    while (write(fd, block.data(), piece) == static_cast<ssize_t>(piece)) {
    }
  }
  // Taken before fsync and close, which may change errno.
  const bool full = errno == ENOSPC;
  fsync(fd);
  close(fd);
  return full;
}

bool SmallFileSystem::MakeReadOnly() {
  if (!mounted_) return false;
  return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
               nullptr) == 0;
}

}  // namespace inkpeek::testing

#endif
