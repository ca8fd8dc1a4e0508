#include "host/reserve.h"

#include <windows.h>

#include "host/io_error.h"
#include "host/windows/wide.h"

namespace inkpeek::host {

void ReserveSpace(std::intptr_t handle, std::uint64_t size) {
  const HANDLE h = reinterpret_cast<HANDLE>(handle);
  LARGE_INTEGER old{};
  if (!GetFileSizeEx(h, &old)) throw IoError{kDiskWriteError};
  // An allocation below the end of the file would cut the file there.
  if (static_cast<std::uint64_t>(old.QuadPart) >= size) return;
  // Clusters allocated, the end of the file kept: a kill before the write leaves the old file
  // as it was.
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(h, FileAllocationInfo, &allocation, sizeof allocation)) return;
  const DWORD allocationError = GetLastError();
  if (allocationError == ERROR_DISK_FULL || allocationError == ERROR_HANDLE_DISK_FULL) {
    throw IoError{kDiskWriteError};
  }
  // Where allocation cannot be asked for, the file is made as long as it will be (zeros at its
  // end) and given back its length when there is no room.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) return;
  const DWORD err = GetLastError();
  end.EndOfFile = old;
  SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end);
  throw IoError{windows::RunTimeError(err, true)};
}

}  // namespace inkpeek::host
