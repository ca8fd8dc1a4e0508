#pragma once
// INKPEEK.CFG: ten text lines in the working directory.
#include <string>
#include <string_view>

#include "config/config_types.h"

namespace inkpeek::config {

inline constexpr const char* kConfigFileName = "INKPEEK.CFG";

// Reads INKPEEK.CFG into the configuration when it is a file; reports nothing.
void LoadConfig(ProgramConfig& config);
// Replaces INKPEEK.CFG safely; a failure throws host::IoError.
void SaveConfig(const ProgramConfig& config);
// Every byte a-z turned into A-Z; all other bytes unchanged.
// A game path as SaveConfig writes it: upper-cased, unless `path` names an existing file or
// directory that the upper-cased path does not (a case-sensitive file system holding both
// `Lord` and `LORD`); then as given.
std::string GamePathToSave(std::string_view path);
// A configuration is present when INKPEEK.CFG is a file in the working directory (a directory,
// a pipe or a device of that name is none).
bool ConfigPresent();

}  // namespace inkpeek::config
