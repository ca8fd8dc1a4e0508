// Figures of the Windows program under Wine beside the POSIX program, from the same run: the
// time from the start to the main menu, the bytes the terminal receives for one line down in the
// viewer, and the time from Esc in the viewer to the menu. Prints them; asserts nothing about
// time.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_support.h"

namespace inkpeek::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 200;
constexpr int kSteps = 60;
constexpr int kRuns = 3;

struct Figures {
  double menuMs = 0;
  double bytesPerLine = 0;
  double escMs = 0;
  bool ok = false;
};

PtyOptions Options(bool wine, const std::string& dir) {
  PtyOptions options;
  if (wine) {
    options.argv = {INKPEEK_WINE64, INKPEEK_WINE_EXE};
    options.env = {std::string("WINEPREFIX=") + INKPEEK_WINEPREFIX, "WINEDEBUG=-all",
                   "WINEDLLOVERRIDES=mscoree,mshtml="};
  } else {
    options.argv = {INKPEEK_BINARY};
  }
  options.workDir = dir;
  return options;
}

std::string LogLine(int n) {
  return "Day " + std::to_string(n) + ": the dragon was seen over the ridge";
}

Figures Measure(bool wine) {
  Figures f;
  ScratchDir demo(std::string(INKPEEK_SOURCE_DIR) + "/demo");
  {
    std::ofstream log(demo.Path() + "/GAME/LOGNOW.TXT", std::ios::binary);
    for (int i = 1; i <= kLines; ++i) log << "`2" << LogLine(i) << "\r\n";
  }
  const auto start = Clock::now();
  PtySession s(Options(wine, demo.Path()));
  if (!s.WaitUntil([&] { return s.FindRow("  Quit") != 0 && s.CharAt(80, 25) == U'\u2592'; },
                   60000)) {
    return f;
  }
  f.menuMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  s.SendKeys("E");
  if (!s.WaitUntil([&] { return s.RowText(2).rfind(LogLine(1) + " ", 0) == 0; })) return f;
  s.Pump(300);
  const std::size_t before = s.BytesReceived();
  for (int step = 1; step <= kSteps; ++step) {
    s.SendKey(VTERM_KEY_DOWN);
    const std::string top = LogLine(1 + step) + " ";
    if (!s.WaitUntil([&] { return s.RowText(2).rfind(top, 0) == 0; })) return f;
  }
  s.Pump(300);
  f.bytesPerLine = static_cast<double>(s.BytesReceived() - before) / kSteps;
  // Esc must not wait for a key sequence that never comes.
  const auto escAt = Clock::now();
  s.SendKey(VTERM_KEY_ESCAPE);
  if (!s.WaitUntil([&] { return s.FindRow("  Quit") != 0; })) return f;
  f.escMs = std::chrono::duration<double, std::milli>(Clock::now() - escAt).count();
  f.ok = true;
  return f;
}

}  // namespace
}  // namespace inkpeek::testing

int main() {
  using inkpeek::testing::Figures;
  using inkpeek::testing::Measure;
  std::printf("%-28s %14s %22s %14s\n", "program", "start to menu", "bytes per line down",
              "Esc to menu");
  for (bool wine : {false, true}) {
    for (int run = 1; run <= inkpeek::testing::kRuns; ++run) {
      const Figures f = Measure(wine);
      const char* name = wine ? "inkpeek.exe under Wine" : "inkpeek (POSIX)";
      if (!f.ok) {
        std::printf("%-28s %14s %22s %14s\n", name, "failed", "-", "-");
        continue;
      }
      std::printf("%-24s #%d %11.0f ms %22.1f %11.1f ms\n", name, run, f.menuMs, f.bytesPerLine,
                  f.escMs);
    }
  }
  std::printf("(the menu comes after the title screen's 2000 ms pause on both)\n");
  return 0;
}
