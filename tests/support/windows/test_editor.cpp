#include "support/test_editor.h"

#include <filesystem>

namespace inkpeek::testing {

// tests/support/windows/editor/recording_editor.cpp, copied under the name the test wants; what
// it is to do is written beside it, in the file of its own name and ".todo".
std::string MakeTestEditor(const TempDir& dir, std::string_view name, const std::string& trace,
                           EditorThen then, int exitCode) {
  const std::string path = dir.PathOf(std::string(name) + ".exe");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::copy_file(INKPEEK_RECORDING_EDITOR, path);
  const char* thenWord = then == EditorThen::kAppendLine      ? "append"
                         : then == EditorThen::kRemoveTheFile ? "remove"
                                                              : "nothing";
  WriteBytes(path + ".todo", trace + "\n" + thenWord + "\n" + std::to_string(exitCode) + "\n");
  return path;
}

}  // namespace inkpeek::testing
