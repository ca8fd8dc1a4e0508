#include "ui/notice.h"

#include <algorithm>
#include <optional>
#include <string>

#include "host/files.h"
#include "ui/colours.h"

namespace inkpeek::ui {
namespace {

constexpr std::string_view kPressAKey = " Press a key! ";
// Columns inside the box: the screen less the two frame columns.
constexpr std::size_t kRoom = static_cast<std::size_t>(kScreenCols) - 2;

}  // namespace

void Tell(Kit& kit, std::string_view text) {
  std::string line = " " + std::string(text);
  line.resize(std::min(line.size(), kRoom - kPressAKey.size()));
  line += kPressAKey;
  const int x = (kScreenCols - static_cast<int>(line.size()) - 2) / 2 + 1;
  kit.MessageBox(x, 11, Fg(Role::kMessage), Bg(Role::kMessage), 2, line);
}

void TellIoError(Kit& kit, std::string_view file, int code, std::string_view after) {
  // The name as the sysop finds it on disk, when it is there.
  const std::optional<std::string> found = host::ResolvePath(file);
  std::string name = host::ShownPath(found ? *found : std::string(file));
  const auto said = [&] {
    std::string text = host::SayIoError(name, code) + ".";
    if (!after.empty()) text += " " + std::string(after) + ".";
    return text;
  };
  const std::size_t room = kRoom - kPressAKey.size() - 1;
  if (const std::size_t length = said().size(); length > room) {
    const std::size_t cut = std::min(length - room + 3, name.size());
    name = "..." + name.substr(cut);
  }
  Tell(kit, said());
}

}  // namespace inkpeek::ui
