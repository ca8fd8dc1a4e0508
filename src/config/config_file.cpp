#include "config/config_file.h"

#include <string>
#include <type_traits>
#include <vector>

#include "app/app.h"
#include "platform/files.h"
#include "ui/kit.h"

namespace inkpeek::config {
namespace {

// The ten lines in file order: the aliases come last, after the editor path.
template <typename Fn>
void ForEachField(ProgramConfig& c, Fn&& fn) {
  fn(c.FirstName, false);
  fn(c.LastName, false);
  fn(c.BbsName, false);
  fn(c.Games[0].Path, true);
  fn(c.Games[1].Path, true);
  fn(c.Games[2].Path, true);
  fn(c.EditorPath, false);
  fn(c.Games[0].Alias, false);
  fn(c.Games[1].Alias, false);
  fn(c.Games[2].Alias, false);
}

bool IsSeparator(unsigned char c) {
  return c == '\\' || c == '/';
}

}  // namespace

bool ConfigPresent() {
  return platform::FileExists(kConfigFileName);
}

std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void LoadConfig(App& app) {
  if (!platform::FileExists(kConfigFileName)) return;
  std::string data;
  try {
    data = platform::ReadWholeFile(kConfigFileName);
  } catch (const platform::IoError&) {
    data.clear();  // an unreadable file reads as empty fields
  }
  // Longest field is 80; each field is then cut to its own size when stored.
  const std::vector<std::string> lines = platform::SplitTextLines(data, 80);
  std::size_t i = 0;
  ForEachField(app.config, [&](auto& field, bool isPath) {
    using Field = std::remove_reference_t<decltype(field)>;
    std::string value = i < lines.size() ? lines[i] : std::string();
    ++i;
    value = ui::StripChar('B', ' ', std::string_view(value).substr(0, Field::kMax));
    if (isPath && !value.empty() && IsSeparator(static_cast<unsigned char>(value.back())))
      value.pop_back();
    field = value;
  });
}

void SaveConfig(const App& app) {
  std::string out;
  ProgramConfig copy = app.config;
  ForEachField(copy, [&](auto& field, bool isPath) {
    out += isPath ? UpperCaseAscii(field.view()) : field.str();
    out += "\r\n";
  });
  platform::ReplaceFile(kConfigFileName, out);
}

}  // namespace inkpeek::config
