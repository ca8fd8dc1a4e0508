/*
 * Builds a /bin/sh script from the behaviour asked for, writes it through the TempDir and adds the
 * owner's permission to run it.
 */
#include "support/test_editor.h"

#include <filesystem>

namespace inkpeek::testing {

std::string MakeTestEditor(const TempDir& dir, std::string_view name, const std::string& trace,
                           EditorThen then, int exitCode) {
  std::string script = "#!/bin/sh\n";
  // The temporary directory's path holds no quote.
  if (!trace.empty()) {
    script += "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
              trace + "'\n";
  }
  // The loop's body is empty: its only effect is to leave the final argument in `last`, which the
  // append and remove lines below work on.
  script += "for last in \"$@\"; do :; done\n";
  if (then == EditorThen::kAppendLine) script += "printf 'line 4\\r\\n' >> \"$last\"\n";
  if (then == EditorThen::kRemoveTheFile) script += "rm -f -- \"$last\"\n";
  script += "exit " + std::to_string(exitCode) + "\n";
  const std::string path = dir.WriteFile(std::string(name) + ".sh", script);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  return path;
}

}  // namespace inkpeek::testing
