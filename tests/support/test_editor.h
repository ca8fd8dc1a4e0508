#pragma once
// A program to name as the sysop's editor in a test, made the way this host runs programs: a
// /bin/sh script on POSIX, a copy of a small Windows program on Windows.
#include <string>
#include <string_view>

#include "support/game_fixture.h"

namespace inkpeek::testing {

enum class EditorThen {
  kNothing,
  kAppendLine,     // "line 4" and CR LF at the end of the file it was given last
  kRemoveTheFile,  // the file it was given last
};

// Made in `dir` under `name` with the host's ending for a program (".sh", ".exe"); returns its
// path. Run, it writes the number of its arguments and then each of them, one a line ending in
// LF, to `trace` (unless that is empty), does `then` and exits with `exitCode`.
std::string MakeTestEditor(const TempDir& dir, std::string_view name, const std::string& trace,
                           EditorThen then, int exitCode);

}  // namespace inkpeek::testing
