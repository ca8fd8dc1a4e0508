// The whole program (title, main menu, viewer, roster, pickers, settings, posting) driven by
// arbitrary keys on a game directory of arbitrary files. The input is sections split by two
// 0x1E bytes: the keys, then PLAYER.DAT, MAIL0.DAT, DARKBAR.TXT, LOGNOW.TXT, GARDEN.TXT,
// BAR.TXT, DIRT.TXT and MAIL1.DAT (a missing section: no such file). A key byte 0 takes the
// next byte as the scan code of an extended key. The editor named in the configuration does
// not exist and VISUAL and EDITOR are unset, so Edit never starts a program.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_menu.h"
#include "host/io_error.h"
#include "screen/terminal.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator("\x1e\x1e", 2);
constexpr std::size_t kMaxKeys = 600;
constexpr std::array<const char*, 8> kGameFiles = {"PLAYER.DAT", "MAIL0.DAT",  "DARKBAR.TXT",
                                                   "LOGNOW.TXT", "GARDEN.TXT", "BAR.TXT",
                                                   "DIRT.TXT",   "MAIL1.DAT"};

class KeyTerminal : public inkpeek::Terminal {
 public:
  explicit KeyTerminal(std::deque<inkpeek::Key> keys) : keys_(std::move(keys)) {}
  void Present(const inkpeek::Screen& screen) override {
    if (!screen.Inside(screen.cursorX, screen.cursorY)) std::abort();
  }
  inkpeek::Key ReadKey() override {
    if (keys_.empty()) throw inkpeek::InputEnded{1};
    const inkpeek::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  // A wait that would outlast the keys ends the run like a read does; a look at what is
  // already typed just finds nothing.
  std::optional<inkpeek::Key> ReadKeyWithin(int ms) override {
    if (keys_.empty() && ms == 0) return std::nullopt;
    return ReadKey();
  }
  inkpeek::KeyOrPaste ReadKeyOrPaste() override { return {ReadKey()}; }
  void Pause(int) override {}
  void Bell() override {}
  void Suspend() override {}
  void Resume() override {}
  void Restore() override {}

 private:
  std::deque<inkpeek::Key> keys_;
};

const fs::path& ScratchDir() {
  static const fs::path dir = [] {
    std::random_device random;
    fs::path d = fs::temp_directory_path() /
                 ("inkpeek-program-fuzz-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(d);
    fs::current_path(d);
    return d;
  }();
  return dir;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string_view> Sections(std::string_view input) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = input.find(kSeparator);
    out.push_back(input.substr(0, at));
    if (at == std::string_view::npos) return out;
    input.remove_prefix(at + kSeparator.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An editor path cleared on the settings screen falls back to these: no editor may start.
  unsetenv("VISUAL");
  unsetenv("EDITOR");
  const fs::path& dir = ScratchDir();
  fs::current_path(dir);
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  const fs::path game = dir / "game";
  fs::create_directories(game);

  const std::vector<std::string_view> sections =
      Sections(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::size_t i = 1; i < sections.size() && i - 1 < kGameFiles.size(); ++i)
    WriteFile(game / kGameFiles[i - 1], sections[i]);
  WriteFile(dir / "INKPEEK.CFG", "Fuzz\r\nSysop\r\nTest BBS\r\n" + game.string() + "\r\n" +
                                     (dir / "other").string() +
                                     "\r\n\r\n/nonexistent/inkpeek-no-editor\r\n"
                                     "Fuzzed\r\nOther\r\n\r\n");

  std::deque<inkpeek::Key> keys;
  const std::string_view keyBytes = sections[0];
  for (std::size_t i = 0; i < keyBytes.size() && keys.size() < kMaxKeys; ++i) {
    const auto b = static_cast<std::uint8_t>(keyBytes[i]);
    if (b == 0 && i + 1 < keyBytes.size())
      keys.push_back({0, static_cast<std::uint8_t>(keyBytes[++i])});
    else
      keys.push_back({b, 0});
  }

  KeyTerminal terminal(std::move(keys));
  auto app = std::make_unique<inkpeek::App>(terminal);
  try {
    const int code = inkpeek::RunProgram(*app);
    if (code != 0) std::abort();
  } catch (const inkpeek::InputEnded&) {
    // The keys ran out.
  } catch (const inkpeek::host::IoError&) {
    // A run-time error report, as for a file typed by name that cannot be read.
  }
  return 0;
}
