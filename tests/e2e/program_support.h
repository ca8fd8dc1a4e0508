#pragma once
// The real program in a pseudo-terminal: starting it on a game and finding its main menu, shared
// by the end-to-end tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_support.h"

namespace inkpeek::testing {

// The shade of the main menu's background, in its last cell once the menu is drawn.
inline constexpr char32_t kShade = U'\u2592';
// The main menu's title ("L.O.R.D. Inkpeek" and the version) and its last entry.
extern const std::string kMenuTitle;
extern const std::string kQuitItem;

// Starts the program (argv as given, the built program when empty) in `workDir` with the rest
// of `options`; a failure to start fails the test.
std::unique_ptr<PtySession> StartProgram(const std::string& workDir, PtyOptions options = {});

// The first row holding the highlight bar (a non-blank cell in bright white on red), or 0.
int BarRow(const PtySession& s);
bool BarOn(const PtySession& s, std::string_view item);

// The main menu is up and drawn to its end (rows go out top to bottom, the shaded corner last),
// and no viewer is over it.
bool MenuShown(const PtySession& s);
bool MenuWithBarOn(const PtySession& s, std::string_view item);
void WaitForMenu(PtySession& s);

// From the main menu: Esc moves the bar to Quit and Enter chooses it; the program must end with
// exit code 0 after its closing title screen.
void QuitFromMenu(PtySession& s);

// The sysop's screen is back: the alternate screen left and the cursor shown.
void ExpectRestored(const PtySession& s);

}  // namespace inkpeek::testing
