/*
 * Polls an emulated terminal's cells to tell when the main menu is fully drawn and which entry is
 * highlighted, then drives the program by keys. The predicates only read the screen as received so
 * far, so they serve as conditions for WaitUntil, which reads more output.
 */
#include "e2e/program_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "screen/version.h"

namespace inkpeek::testing {

const std::string kMenuTitle = std::string(kProgramTitle) + " " + kProgramVersion;
// The leading spaces take part in the match: "Quit" after a single space is not found.
const std::string kQuitItem = "  Quit";

std::unique_ptr<PtySession> StartProgram(const std::string& workDir, PtyOptions options) {
  if (options.argv.empty()) options.argv = {INKPEEK_BINARY};
  options.workDir = workDir;
  auto session = std::make_unique<PtySession>(options);
  // Non-fatal, so the caller gets a session object even when the start failed.
  EXPECT_TRUE(session->Started()) << session->Error();
  return session;
}

int BarRow(const PtySession& s) {
  for (int y = 1; y <= s.Rows(); ++y) {
    for (int x = 1; x <= s.Cols(); ++x) {
      const CellColours c = s.ColoursAt(x, y);
      if (c.bg == 4 && c.fg == 15 && s.CharAt(x, y) != U' ') return y;
    }
  }
  return 0;
}

bool BarOn(const PtySession& s, std::string_view item) {
  const int row = BarRow(s);
  return row != 0 && s.RowText(row).find(item) != std::string::npos;
}

bool MenuShown(const PtySession& s) {
  // Outside a UTF-8 locale the shade comes as its ASCII stand-in.
  const char32_t corner = s.CharAt(s.Cols(), s.Rows());
  // rfind at position 0 tests only the row's start; "File: " there means a viewer covers the menu.
  return s.FindRow(kMenuTitle) != 0 && s.FindRow(kQuitItem) != 0 &&
         (corner == kShade || corner == U'#') && s.RowText(s.Rows() - 1).rfind("File: ", 0) != 0;
}

bool MenuWithBarOn(const PtySession& s, std::string_view item) {
  return MenuShown(s) && BarOn(s, item);
}

void WaitForMenu(PtySession& s) {
  ASSERT_TRUE(s.WaitUntil([&] { return MenuShown(s); })) << "no main menu\n" << s.ScreenText();
}

void QuitFromMenu(PtySession& s) {
  WaitForMenu(s);
  s.SendKey(VTERM_KEY_ESCAPE);
  // Enter must wait for the bar to move, or it could choose the entry highlighted before.
  ASSERT_TRUE(s.WaitUntil([&] { return MenuWithBarOn(s, kQuitItem); })) << "no bar on Quit\n"
                                                                        << s.ScreenText();
  s.SendKey(VTERM_KEY_ENTER);
  const std::optional<int> code = s.WaitExit();
  ASSERT_TRUE(code.has_value()) << "still running:\n" << s.ScreenText();
  // A crash fails here too: death by signal 11 gives 139.
  EXPECT_EQ(*code, 0);
}

void ExpectRestored(const PtySession& s) {
  EXPECT_FALSE(s.AltScreen()) << "the alternate screen was not left";
  EXPECT_TRUE(s.CursorVisible()) << "the cursor was left hidden";
}

}  // namespace inkpeek::testing
