#pragma once
// The host's handle of an open file, owned: what the readers and snapshots of host/files.h keep
// open between two calls.
#include <cstdint>

namespace inkpeek::host::os {

// A descriptor or a HANDLE, closed when this goes.
class File {
 public:
  static constexpr std::intptr_t kNone = -1;
  File() = default;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  File(File&& other) noexcept : handle_(other.Release()) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Release();
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }
  bool Valid() const { return handle_ != kNone; }
  std::intptr_t Get() const { return handle_; }
  std::intptr_t Release() {
    const std::intptr_t h = handle_;
    handle_ = kNone;
    return h;
  }
  // False when the system reports that what was written may not have reached the file; true
  // when nothing was open.
  bool Close() {
    if (!Valid()) return true;
    return CloseHandle(Release());
  }

 private:
  static bool CloseHandle(std::intptr_t handle);  // the host's close
  std::intptr_t handle_ = kNone;
};

}  // namespace inkpeek::host::os
