// Figures, not a test: posts made to one board at the same moment by two of the program's runs,
// 40 pairs through the command line and 20 with the screen and the command line at once, as
// they come (and once more with every run slowed before its swap, so that each pair overlaps).
//   build/post_race_figures
#include <cstdio>
#include <string>

#include "e2e/post_race_support.h"

namespace {

using inkpeek::testing::PostRace;
using inkpeek::testing::RaceFigures;

void Print(const char* what, const RaceFigures& f) {
  std::printf(
      "%-44s pairs %3d  posts tried %3d  on the board %3d  runs that told the truth %3d  board "
      "kept its bound after %3d\n",
      what, f.pairs, f.tried, f.onBoard, f.truthful, f.boundKept);
  for (const std::string& untruth : f.untruths) std::printf("    %s\n", untruth.c_str());
}

bool Run(bool slow) {
  {
    PostRace race(slow);
    for (int pair = 0; pair < 40; ++pair) race.CommandLinePair();
    Print(slow ? "command line + command line, slowed swaps" : "command line + command line",
          race.Figures());
  }
  PostRace race(slow);
  std::string problem;
  bool ok = race.StartScreen(problem);
  for (int pair = 0; ok && pair < 20; ++pair) ok = race.ScreenPair(problem);
  race.StopScreen();
  Print(slow ? "screen + command line, slowed swaps" : "screen + command line", race.Figures());
  if (!ok) std::printf("the screen stopped: %s\n", problem.c_str());
  return ok;
}

}  // namespace

int main() {
  const bool asTheyCome = Run(false);
  const bool slowed = Run(true);
  return asTheyCome && slowed ? 0 : 1;
}
