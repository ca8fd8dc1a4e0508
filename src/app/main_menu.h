#pragma once
// Start-up, the main menu with its twelve entries, and shut-down.
#include "app/app.h"

namespace inkpeek {

void StartUp(App& app);
// The main loop; returns after "  Quit" with the screen mode of the start restored.
void RunMainMenu(App& app);
// StartUp, RunMainMenu: the whole program. Returns the exit code.
int RunProgram(App& app);

}  // namespace inkpeek
