#pragma once
// Posts made to one board at the same moment by two of the program's runs: two command-line
// posts, or a post from the screen (the viewer's Add) and one from the command line. Counts
// what was tried, what ended up on the board, which runs told the truth about their post and
// whether the board kept its number of lines. Used by the race test and by post_race_figures.
#include <memory>
#include <string>
#include <vector>

#include "e2e/pty_support.h"

namespace inkpeek::testing {

struct RaceFigures {
  int pairs = 0;
  int tried = 0;                      // posts tried
  int onBoard = 0;                    // of those, found on the board once both runs ended
  int truthful = 0;                   // runs whose report (success or failure) matches the board
  int boundKept = 0;                  // pairs after which the board had as many lines as before
  std::vector<std::string> untruths;  // what the runs that did not tell the truth said
};

class PostRace {
 public:
  // A scratch BBS: INKPEEK.CFG and a tavern board of eight posts. With `slowSwaps`, every run
  // waits 50 ms right before it puts its new board in place (the game-writes stand-in), so that
  // posts made at once overlap for sure.
  explicit PostRace(bool slowSwaps);
  ~PostRace();

  const std::string& Board() const { return board_; }

  // Two command-line posts started at once.
  void CommandLinePair();
  // The screen, started once and left in the tavern's viewer, for ScreenPair; false with the
  // screen in `problem` when it cannot be had.
  bool StartScreen(std::string& problem);
  // A post typed on the screen, sent with Enter at the moment a command-line post starts. False
  // when the screen did not come back (the program ended or hung), with the screen in `problem`.
  bool ScreenPair(std::string& problem);
  void StopScreen();

  const RaceFigures& Figures() const { return figures_; }

 private:
  std::string NextMessage();
  void Judge(const std::vector<std::pair<std::string, bool>>& posts,
             const std::vector<std::string>& said);

  ScratchDir dir_;
  std::string board_;
  std::vector<std::string> env_;
  std::size_t boardLines_ = 0;
  int count_ = 0;
  RaceFigures figures_;
  std::unique_ptr<PtySession> screen_;
};

}  // namespace inkpeek::testing
