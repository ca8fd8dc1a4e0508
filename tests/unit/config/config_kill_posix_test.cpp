// A configuration save killed (SIGKILL) at random moments: INKPEEK.CFG is always the old or the
// new file, never a mix, a short file or nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "config/config_file.h"
#include "host/files.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"
#include "support/session_stage.h"
#include "support/work_dir.h"

namespace inkpeek::config {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedTerminal;

// Saves a configuration whose fields all say `round` in a child process; returns its pid.
pid_t StartSave(int round) {
  const pid_t child = fork();
  if (child == 0) {
    try {
      ScriptedTerminal term;
      testing::SessionStage app(term);
      const std::string tag = std::to_string(round);
      app.config.FirstName = "First " + tag;
      app.config.LastName = "Last " + tag;
      app.config.BbsName = "BBS " + tag;
      for (int i = 0; i < 3; ++i) {
        app.config.Games[i].Alias = "Game " + std::to_string(i + 1) + " " + tag;
        app.config.Games[i].Path = "/srv/bbs/game" + std::to_string(i + 1) + "/" + tag;
      }
      app.config.EditorPath = "/usr/bin/editor-" + tag;
      SaveConfig(app.config);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  return child;
}

std::string Expected(int round) {
  const std::string tag = std::to_string(round);
  std::string out = "First " + tag + "\r\nLast " + tag + "\r\nBBS " + tag + "\r\n";
  for (int i = 1; i <= 3; ++i) out += "/SRV/BBS/GAME" + std::to_string(i) + "/" + tag + "\r\n";
  out += "/usr/bin/editor-" + tag + "\r\n";
  for (int i = 1; i <= 3; ++i) out += "Game " + std::to_string(i) + " " + tag + "\r\n";
  return out;
}

int TempFilesIn(const std::string& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    count += entry.path().filename().string().rfind(".inkpeek.", 0) == 0;
  }
  return count;
}

long RunToEnd(int round) {
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = StartSave(round);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count());
}

TEST(ConfigSaveKillTest, FileIsAlwaysTheOldOrTheNewBytes) {
  testing::TempDir dir;
  testing::WorkingDir inside(dir.path());
  // The kill moments cover the time a whole save takes here (fork, write, sync, rename),
  // measured on a few undisturbed ones.
  long slowestUs = 0;
  for (int i = 0; i < 3; ++i) {
    const long us = RunToEnd(0);
    ASSERT_GE(us, 0) << "a save failed";
    slowestUs = std::max(slowestUs, us);
  }
  ASSERT_EQ(dir.ReadFile(kConfigFileName), Expected(0));
  const int windowUs = static_cast<int>(std::clamp<long>(slowestUs * 6 / 5, 1000, 20000));

  std::mt19937 random(20240602);
  std::uniform_int_distribution<int> delay(0, windowUs);
  constexpr int kRounds = 300;
  int sawOld = 0, sawNew = 0, finished = 0, strays = 0;
  int current = 0;  // the round whose configuration is on disk
  for (int round = 1; round <= kRounds; ++round) {
    const pid_t child = StartSave(round);
    ASSERT_GE(child, 0);
    usleep(static_cast<useconds_t>(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const std::string now = dir.ReadFile(kConfigFileName);
    const bool isOld = now == Expected(current);
    const bool isNew = now == Expected(round);
    ASSERT_TRUE(isOld || isNew) << "round " << round << ": " << now.size() << " bytes:\n" << now;
    sawOld += isOld;
    sawNew += isNew;
    if (isNew) current = round;
    // Each save first removes what the killed one before it left: never more than one.
    const int temps = TempFilesIn(dir.path());
    if (WIFEXITED(status)) {
      ++finished;
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(isNew);
      EXPECT_EQ(temps, 0) << "a finished save left a temporary file";
    } else {
      EXPECT_LE(temps, 1);
      strays += temps;
    }
  }
  // The next save leaves none behind.
  ASSERT_GE(RunToEnd(kRounds + 1), 0);
  EXPECT_EQ(TempFilesIn(dir.path()), 0);
  EXPECT_EQ(dir.ReadFile(kConfigFileName), Expected(kRounds + 1));
  // Both outcomes must have come up, or the kills missed the save altogether.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  std::printf(
      "config kill test: save takes up to %ld us, kills within %d us; %d rounds: file old %d, "
      "new %d; saves finished before the kill %d; rounds that found a killed one's temporary file "
      "%d, none after the next save\n",
      slowestUs, windowUs, kRounds, sawOld, sawNew, finished, strays);
}

}  // namespace
}  // namespace inkpeek::config
