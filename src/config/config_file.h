#pragma once
// INKPEEK.CFG: ten text lines in the working directory.
#include <string>
#include <string_view>

#include "config/config_types.h"

namespace inkpeek::config {

inline constexpr const char* kConfigFileName = "INKPEEK.CFG";

// Reads INKPEEK.CFG into the configuration when it is a file (a UTF-8 byte-order mark at its
// start is skipped). Returns 0, or the IoError number when the file is there but cannot be
// read; its fields are then empty.
int LoadConfig(ProgramConfig& config);
// Replaces INKPEEK.CFG safely; a failure throws host::IoError.
void SaveConfig(const ProgramConfig& config);
// Every byte a-z turned into A-Z; all other bytes unchanged.
// A game path as SaveConfig writes it: upper-cased, unless `path` names an existing file or
// directory that the upper-cased path does not (a case-sensitive file system holding both
// `Lord` and `LORD`); then as given.
std::string GamePathToSave(std::string_view path);
// What the settings screen stores for a setting left empty when the configuration is made:
// such a value, in any case, counts as not set where it is used.
inline constexpr std::string_view kEditorDefaultText = "Full path and file name of text editor";
inline constexpr std::string_view kGamePathDefaultTexts[3] = {"FULL path to the first LORD game",
                                                              "FULL path to the second LORD game",
                                                              "FULL path to the third LORD game"};
// The editor setting to use: empty when it is still the default text.
std::string_view EditorSetting(const ProgramConfig& config);
// `path` names a game directory: it is neither empty nor a game path's default text.
bool GamePathSet(std::string_view path);
// A configuration is present when INKPEEK.CFG is a file in the working directory (a directory,
// a pipe or a device of that name is none).
bool ConfigPresent();

}  // namespace inkpeek::config
