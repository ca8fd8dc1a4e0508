#pragma once
// Where a name the sysop types begins: at a root of the host's file system, or in the directory
// it is typed in. Pure: nothing is looked up on the host.
#include <cstddef>
#include <string_view>

namespace inkpeek::host {

// The length of the part of `name` that says where it starts instead of the listed directory:
// a leading separator (the root) on every host; on Windows also a drive ("C:\", and "C:" alone,
// which stands for that drive's working directory) and a network share ("\\server\share" with
// the separator after it). 0 for a name relative to the directory it is typed in.
std::size_t RootLength(std::string_view name);

// The root alone names a drive's working directory ("C:"): what follows it is joined without
// a separator, and its parent is reached through "..".
bool IsDriveRelativeRoot(std::string_view root);

// Where the mask begins in a typed mask (a name with '*' or '?' in its last component). On
// Windows a mask may carry the directory it lists before it ("Z:*.TXT", "..\*.LOG"), as the
// host's own listings take one; elsewhere, and when the directory part holds a wildcard too,
// the whole text is the mask (0).
std::size_t MaskStart(std::string_view typed);

}  // namespace inkpeek::host
