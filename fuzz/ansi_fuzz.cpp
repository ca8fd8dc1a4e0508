// The ANSI renderer on arbitrary bytes, handed over in texts of arbitrary length so that
// sequences run across calls: the cursor must stay inside the console window and the kept
// sequence text within its 255 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fuzz_support.h"
#include "render/ansi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkpeek;
  if (size < 2) return 0;
  fuzz::NullTerminal terminal;
  auto app = std::make_unique<App>(terminal);
  // The first byte picks the window (mostly the whole screen, as for the title screen), the
  // second the length of each text.
  if (data[0] % 4 == 1) app->kit.console.SetWindow(5, 3, 9, 6);  // narrower than a tab stop
  if (data[0] % 4 == 2) app->kit.console.SetWindow(20, 5, 60, 20);
  const std::size_t chunk = 1 + data[1] % 255;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  while (!rest.empty()) {
    const std::string_view text = rest.substr(0, chunk);
    rest.remove_prefix(text.size());
    render::WriteAnsi(app->kit, app->ansi, text);
    fuzz::AbortUnlessCursorInsideWindow(*app);
    if (app->ansi.sequence.size() > 255) std::abort();
    if (app->ansi.foreground < 0 || app->ansi.foreground > 7) std::abort();
  }
  return 0;
}
