#pragma once
// The choice of the current game among the three configured ones.
namespace inkpeek {
struct App;
}

namespace inkpeek::config {

// Shows the three aliases and waits for 1, 2 or 3 (no other key leaves); the chosen game
// becomes CurrentGameDir (one trailing separator removed) and CurrentGameAlias.
void SelectGame(App& app);

}  // namespace inkpeek::config
