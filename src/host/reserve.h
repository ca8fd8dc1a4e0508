#pragma once
// Room on the disk made sure before a file is written over in place, so that a full disk is
// found before the first byte of the old file is lost. For the hosts' file code only.
#include <cstdint>

namespace inkpeek::host {

// Makes `size` bytes of the open file `handle` (a descriptor, or a Windows HANDLE) sure to be
// writable without the disk running out, leaving its length and bytes as they are where the
// system can. Throws IoError (101 when the disk is full) with the file as it was.
void ReserveSpace(std::intptr_t handle, std::uint64_t size);

}  // namespace inkpeek::host
