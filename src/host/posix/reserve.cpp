#include "host/reserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/io_error.h"

namespace inkpeek::host {
namespace {

int ErrorCode(int err) {
  return err == EBADF || err == EACCES || err == EPERM || err == EROFS ? kAccessDenied
                                                                       : kDiskWriteError;
}

}  // namespace

void ReserveSpace(std::intptr_t handle, std::uint64_t size) {
  const int fd = static_cast<int>(handle);
  struct stat st {};
  if (fstat(fd, &st) != 0) throw IoError{kDiskWriteError};
  const off_t length = static_cast<off_t>(size);
#ifdef FALLOC_FL_KEEP_SIZE
  // Blocks allocated, the length kept: a kill before the write leaves the old file as it was.
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) == 0) return;
  if (errno != EOPNOTSUPP && errno != ENOSYS) throw IoError{ErrorCode(errno)};
#endif
  // Only what lies past the old end can want new room here; it is taken by making the file
  // that long (zeros at its end), and given back when there is none.
  if (length <= st.st_size) return;
  const int err = posix_fallocate(fd, 0, length);
  if (err == 0) return;
  if (ftruncate(fd, st.st_size) != 0) throw IoError{kDiskWriteError};
  if (err == EOPNOTSUPP || err == EINVAL) return;  // nothing to reserve with: the write will tell
  throw IoError{ErrorCode(err)};
}

}  // namespace inkpeek::host
