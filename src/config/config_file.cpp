#include "config/config_file.h"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "host/files.h"
#include "screen/ascii.h"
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

}  // namespace

bool ConfigPresent() {
  return host::KindOf(kConfigFileName) == host::FileKind::kRegular;
}

std::string GamePathToSave(std::string_view path) {
  std::string upper = UpperAscii(path);
  if (upper == path) return upper;
  const host::FileStamp typed = host::StampOf(path);
  if (!typed.exists) return upper;
  // The same device and inode is the same place, whatever the spelling.
  const host::FileStamp shouted = host::StampOf(upper);
  const bool same =
      shouted.exists && shouted.device == typed.device && shouted.inode == typed.inode;
  return same ? upper : std::string(path);
}

std::string_view EditorSetting(const ProgramConfig& config) {
  const std::string_view editor = config.EditorPath.view();
  return EqualsNoCase(editor, kEditorDefaultText) ? std::string_view() : editor;
}

bool GamePathSet(std::string_view path) {
  if (path.empty()) return false;
  for (std::string_view text : kGamePathDefaultTexts)
    if (EqualsNoCase(path, text)) return false;
  return true;
}

int LoadConfig(ProgramConfig& config) {
  std::optional<std::string> data;
  int error = 0;
  try {
    // A directory, a pipe or a device of the name is no configuration.
    data = host::TryReadWholeFile(kConfigFileName);
    if (!data) return 0;
  } catch (const host::IoError& e) {
    data.emplace();  // an unreadable file reads as empty fields
    error = e.code;
  }
  // Editors on Windows like to start a UTF-8 file with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (std::string_view(*data).substr(0, kByteOrderMark.size()) == kByteOrderMark)
    data->erase(0, kByteOrderMark.size());
  // Lines are taken whole: a path keeps all it has, the other fields are cut to their size.
  const host::TextLines lines = host::IndexTextLines(std::move(*data), std::string::npos);
  std::size_t i = 0;
  ForEachField(config, [&](auto& field, bool isPath) {
    using Field = std::remove_reference_t<decltype(field)>;
    const std::string_view line = i < lines.size() ? lines[i] : std::string_view();
    ++i;
    std::string value = ui::StripChar('B', ' ', line.substr(0, Field::kMax));
    if (isPath && !value.empty() && host::IsSeparator(value.back())) value.pop_back();
    field = value;
  });
  return error;
}

void SaveConfig(const ProgramConfig& config) {
  std::string out;
  ProgramConfig copy = config;
  ForEachField(copy, [&](auto& field, bool isPath) {
    out += isPath ? GamePathToSave(field.view()) : field.str();
    out += "\r\n";
  });
  host::ReplaceFile(kConfigFileName, out);
}

std::string GameFile(const Session& session, std::string_view name) {
  return session.CurrentGameDir + std::string(1, host::kPathSeparator) + std::string(name);
}

}  // namespace inkpeek::config
