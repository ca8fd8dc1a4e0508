// INKPEEK.CFG on arbitrary bytes: every field stays within its size, holds no line end (CR or
// LF) and no Ctrl-Z, and a save followed by a load gives the same configuration back (game paths
// as they are saved: upper-cased unless that names another directory).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "fuzz_support.h"

namespace {

// One scratch working directory for the whole run of this process.
void EnterScratchDir() {
  static bool entered = false;
  if (entered) return;
  std::random_device random;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("inkpeek-config-fuzz-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  entered = true;
}

template <typename Field>
void CheckField(const Field& field) {
  if (field.size() > Field::kMax) std::abort();
  if (field.view().find_first_of(std::string_view("\r\n\x1a", 3)) != std::string_view::npos)
    std::abort();
  // Leading and trailing blanks are stripped when loading.
  if (!field.view().empty() && (field.view().front() == ' ' || field.view().back() == ' '))
    std::abort();
}

bool EndsWithSeparator(std::string_view s) {
  return !s.empty() && (s.back() == '/' || s.back() == '\\');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkpeek;
  EnterScratchDir();
  {
    std::ofstream out(config::kConfigFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fuzz::NullTerminal terminal;
  auto app = std::make_unique<App>(terminal);
  config::LoadConfig(app->config);
  const config::ProgramConfig& c = app->config;
  CheckField(c.FirstName);
  CheckField(c.LastName);
  CheckField(c.BbsName);
  CheckField(c.EditorPath);
  for (const auto& game : c.Games) {
    CheckField(game.Alias);
    if (game.Path.size() > decltype(game.Path)::kMax) std::abort();
  }

  config::SaveConfig(app->config);
  auto again = std::make_unique<App>(terminal);
  config::LoadConfig(again->config);
  const config::ProgramConfig& d = again->config;
  if (d.FirstName.view() != c.FirstName.view() || d.LastName.view() != c.LastName.view() ||
      d.BbsName.view() != c.BbsName.view() || d.EditorPath.view() != c.EditorPath.view())
    std::abort();
  for (std::size_t i = 0; i < c.Games.size(); ++i) {
    if (d.Games[i].Alias.view() != c.Games[i].Alias.view()) std::abort();
    // A path saved with a separator still at its end loses that one too.
    std::string path = config::GamePathToSave(c.Games[i].Path.view());
    std::string trimmed(ui::StripChar('B', ' ', path));
    if (EndsWithSeparator(trimmed)) trimmed.pop_back();
    if (d.Games[i].Path.view() != trimmed) std::abort();
  }
  return 0;
}
