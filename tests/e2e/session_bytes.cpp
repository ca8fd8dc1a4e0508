// Records every byte a program writes to an 80 x 25 terminal through one fixed session on a copy
// of the demo game: the menu, boards and the daily log viewed and scrolled, the key window, the
// two file lists, mail by handle, game selection, the settings, quit. A change that must not
// alter what the sysop sees is checked by comparing the bytes of two builds with cmp.
//
//   session_bytes PROGRAM OUT-FILE [WORK-DIR]
//
// WORK-DIR (made afresh, removed after) defaults to /tmp/inkpeek-session; give both runs of a
// comparison the same one, since a path can show on the screen.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_support.h"

namespace {

using inkpeek::testing::PtyOptions;
using inkpeek::testing::PtySession;

// A key goes out once the program has answered the one before: its first byte has come (or a
// second has passed, for a key that draws nothing) and the output has been quiet for a while
// after it. Keys are then never read together, so the same program writes the same bytes, on a
// loaded machine too.
void Settle(PtySession& s, std::size_t before) {
  for (int waited = 0; s.BytesReceived() == before && waited < 1000; waited += 20) s.Pump(20);
  std::size_t seen = s.BytesReceived();
  for (int waited = 0; waited < 10000; waited += 300) {
    s.Pump(300);
    if (s.BytesReceived() == seen) return;
    seen = s.BytesReceived();
  }
}

struct Step {
  std::optional<VTermKey> key;
  std::string text;  // typed as it is when no key
};

Step K(VTermKey key) {
  return {key, {}};
}
Step T(std::string text) {
  return {std::nullopt, std::move(text)};
}
Step F(int n) {
  return K(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: session_bytes PROGRAM OUT-FILE [WORK-DIR]\n";
    return 2;
  }
  const std::filesystem::path work = argc == 4 ? argv[3] : "/tmp/inkpeek-session";
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  std::filesystem::copy(INKPEEK_SOURCE_DIR "/demo", work, std::filesystem::copy_options::recursive,
                        ec);
  if (ec) {
    std::cerr << "session_bytes: cannot copy the demo game to " << work << ": " << ec.message()
              << "\n";
    return 1;
  }

  // The file lists show times: every entry gets the same one, the directories last, so that
  // two runs list the same.
  using namespace std::chrono;
  const auto stamp = file_clock::from_sys(sys_seconds{sys_days{January / 2 / 2026} + hours(12)});
  std::vector<std::filesystem::path> dirs = {work};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(work)) {
    if (entry.is_directory()) {
      dirs.push_back(entry.path());
    } else {
      std::filesystem::last_write_time(entry.path(), stamp, ec);
    }
  }
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
    std::filesystem::last_write_time(*it, stamp, ec);
  }

  PtyOptions options;
  options.argv = {std::filesystem::absolute(argv[1]).string()};
  options.workDir = work.string();
  PtySession s(options);
  if (!s.Started()) {
    std::cerr << "session_bytes: " << s.Error() << "\n";
    return 1;
  }
  if (!s.WaitForText("  Quit")) {
    std::cerr << "session_bytes: no main menu\n" << s.ScreenText();
    return 1;
  }
  Settle(s, s.BytesReceived());

  const std::vector<Step> steps = {
      // The tavern: scrolled, its key window, back.
      T("D"), K(VTERM_KEY_DOWN), K(VTERM_KEY_DOWN), K(VTERM_KEY_PAGEDOWN), K(VTERM_KEY_UP),
      K(VTERM_KEY_PAGEUP), F(1), K(VTERM_KEY_ESCAPE), K(VTERM_KEY_ESCAPE),
      // The daily log: pages, the end, the start, a search.
      T("E"), K(VTERM_KEY_PAGEDOWN), K(VTERM_KEY_PAGEDOWN), K(VTERM_KEY_END), K(VTERM_KEY_HOME),
      T("/"), T("dragon"), K(VTERM_KEY_ENTER), T("n"), K(VTERM_KEY_ESCAPE),
      // The inn and the garden, the dirt.
      T("G"), K(VTERM_KEY_DOWN), K(VTERM_KEY_ESCAPE), T("F"), K(VTERM_KEY_ESCAPE), T("H"),
      K(VTERM_KEY_ESCAPE),
      // The any-file list: the bar moved, a file viewed, back to the list, out.
      T("I"), K(VTERM_KEY_DOWN), K(VTERM_KEY_DOWN), K(VTERM_KEY_DOWN), K(VTERM_KEY_ENTER),
      K(VTERM_KEY_ESCAPE), F(1), K(VTERM_KEY_ESCAPE), K(VTERM_KEY_END), K(VTERM_KEY_HOME), F(3),
      // Mail by raw file and by handle.
      T("A"), K(VTERM_KEY_DOWN), K(VTERM_KEY_ENTER), K(VTERM_KEY_ESCAPE), F(3), T("B"),
      K(VTERM_KEY_DOWN), K(VTERM_KEY_DOWN), K(VTERM_KEY_ENTER), K(VTERM_KEY_ESCAPE), F(3), T("C"),
      K(VTERM_KEY_ENTER), K(VTERM_KEY_ESCAPE), F(3),
      // Game two and back.
      T("K"), T("2"), T("E"), K(VTERM_KEY_ESCAPE), T("K"), T("1"),
      // The settings: moved through, left with Esc (which saves).
      T("J"), K(VTERM_KEY_DOWN), K(VTERM_KEY_DOWN), K(VTERM_KEY_ESCAPE),
      // Quit.
      K(VTERM_KEY_ESCAPE), K(VTERM_KEY_ENTER)};
  for (const Step& step : steps) {
    if (s.WaitExit(0)) break;
    const std::size_t before = s.BytesReceived();
    if (step.key) {
      s.SendKey(*step.key);
    } else {
      s.SendKeys(step.text);
    }
    Settle(s, before);
  }
  const std::optional<int> code = s.WaitExit();
  std::ofstream out(argv[2], std::ios::binary);
  out << s.RawOutput();
  out.close();
  std::filesystem::remove_all(work, ec);
  std::cout << s.RawOutput().size() << " bytes to " << argv[2] << "; exit "
            << (code ? std::to_string(*code) : std::string("none (still running)")) << "\n";
  if (!code || *code != 0) {
    std::cerr << "session_bytes: the session did not end with Quit\n" << s.ScreenText();
    return 1;
  }
  return out ? 0 : 1;
}
