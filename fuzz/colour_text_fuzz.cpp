// The colour-code writers on arbitrary bytes: the cursor must stay inside the console window,
// the direct writer's colours in range, and the code count must agree with what stripping
// removes (two characters a code, one for a backtick at the very end), and no backtick may
// survive stripping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "render/colour_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace inkpeek;
  if (size < 3) return 0;
  fuzz::NullTerminal terminal;
  auto app = std::make_unique<App>(terminal);
  if (data[0] % 2 == 1) app->kit.console.SetWindow(10, 4, 30, 8);
  app->DirectWriteColours.bg = data[1] % 8;
  const std::size_t chunk = 1 + data[2] % 255;
  std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  while (!rest.empty()) {
    const std::string_view text = rest.substr(0, chunk);
    rest.remove_prefix(text.size());

    render::WriteColoured(app->kit, text);
    fuzz::AbortUnlessCursorInsideWindow(*app);
    render::WriteColouredDirect(app->kit, app->DirectWriteColours, text);
    fuzz::AbortUnlessCursorInsideWindow(*app);
    if (app->DirectWriteColours.fg < 0 || app->DirectWriteColours.fg > 15) std::abort();

    const std::string stripped = render::StripColourCodes(text);
    const std::size_t removed = std::min<std::size_t>(text.size(), 255) - stripped.size();
    const auto codes = static_cast<std::size_t>(render::CountColourCodes(text));
    if (removed != 2 * codes && removed + 1 != 2 * codes) std::abort();
    if (stripped.find('`') != std::string::npos) std::abort();
  }
  return 0;
}
