// Two of the program's runs posting to one board at the same moment, each of them slowed right
// before it puts its new board in place so that the two overlap: both posts land, each run says
// what became of its own post, and the board keeps its number of lines.
#include <gtest/gtest.h>

#include <string>

#include "e2e/post_race_support.h"

namespace inkpeek::testing {
namespace {

void ExpectEveryPostTold(const RaceFigures& f) {
  EXPECT_EQ(f.onBoard, f.tried);
  EXPECT_EQ(f.truthful, f.tried);
  EXPECT_EQ(f.boundKept, f.pairs);
  for (const std::string& untruth : f.untruths) ADD_FAILURE() << untruth;
}

TEST(PostRaceTest, TwoCommandLinePostsAtOnce) {
  PostRace race(true);
  for (int pair = 0; pair < 6; ++pair) race.CommandLinePair();
  ExpectEveryPostTold(race.Figures());
}

TEST(PostRaceTest, TheScreenAndTheCommandLineAtOnce) {
  PostRace race(true);
  std::string problem;
  ASSERT_TRUE(race.StartScreen(problem)) << problem;
  for (int pair = 0; pair < 4; ++pair) ASSERT_TRUE(race.ScreenPair(problem)) << problem;
  race.StopScreen();
  ExpectEveryPostTold(race.Figures());
}

}  // namespace
}  // namespace inkpeek::testing
