#pragma once
// Start-up, the main menu with its twelve entries, and shut-down.
#include "app/app.h"

namespace inkpeek {

// `startGame` (1-3) becomes the current game; game 1 unless the command line chose another.
void StartUp(App& app, int startGame = 1);
// The main loop; returns after "  Quit" with the screen mode of the start restored.
void RunMainMenu(App& app);
// StartUp, RunMainMenu: the whole program. Returns the exit code.
int RunProgram(App& app, int startGame = 1);

}  // namespace inkpeek
