// File names beyond ASCII through the real program in a terminal: a game directory copied on a
// host whose names are UTF-8 shows them as their characters in the any-file list, its title
// and the viewer's status bar, and what is picked or typed opens that file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e/program_support.h"
#include "e2e/pty_support.h"

namespace inkpeek::testing {
namespace {

// UTF-8 names: été.txt, Écrits, naïve.txt; and é read byte by byte as code page 437.
constexpr const char* kFile = "\u00E9t\u00E9.txt";
constexpr const char* kDir = "\u00C9crits";
constexpr const char* kInner = "na\u00EFve.txt";
constexpr const char* kGarbled = "\u251C\u2310";

bool ViewerOf(const PtySession& s, const std::string& path) {
  const std::string row = s.RowText(24);
  return row.rfind("File: ", 0) == 0 && row.find(path) != std::string::npos &&
         s.FindRow("ESC >") == 25;
}

void MoveBarTo(PtySession& s, const std::string& text) {
  for (int step = 0; step < 30 && !BarOn(s, text); ++step) {
    const int before = BarRow(s);
    s.SendKey(VTERM_KEY_DOWN);
    ASSERT_TRUE(s.WaitUntil([&] { return BarRow(s) != before && BarRow(s) != 0; }))
        << s.ScreenText();
  }
  ASSERT_TRUE(BarOn(s, text)) << s.ScreenText();
}

TEST(NamesTest, Utf8NamesShowAsTheirCharactersAndOpenTheirFiles) {
  ScratchDir demo(std::string(INKPEEK_SOURCE_DIR) + "/demo");
  const std::string game = demo.Path() + "/GAME";
  {
    std::ofstream file(game + "/" + kFile, std::ios::binary);
    if (!file) GTEST_SKIP() << "this file system takes no such name";
    file << "  `2First line\r\n";
  }
  std::filesystem::create_directory(game + "/" + kDir);
  std::ofstream(game + "/" + kDir + "/" + kInner, std::ios::binary) << "  Inner line\r\n";

  auto s = StartProgram(demo.Path());
  WaitForMenu(*s);
  s->SendKeys("I");
  ASSERT_TRUE(s->WaitUntil([&] { return s->FindRow(kDir) != 0 && s->FindRow("DIRT.TXT") != 0; }))
      << s->ScreenText();
  EXPECT_EQ(s->FindRow(kGarbled), 0) << s->ScreenText();

  // Picked: the viewer names it so, and shows what the file holds.
  s->SendKey(VTERM_KEY_END);
  ASSERT_TRUE(s->WaitUntil([&] { return BarOn(*s, kFile); })) << s->ScreenText();
  EXPECT_EQ(s->FindRow(kGarbled), 0) << s->ScreenText();
  s->SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s->WaitUntil([&] {
    return ViewerOf(*s, std::string("GAME/") + kFile) && s->FindRow("First line") != 0;
  })) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitUntil([&] { return BarOn(*s, kFile) && s->FindRow(kDir) != 0; }))
      << s->ScreenText();

  // Into the directory: its name in the list's title.
  s->SendKey(VTERM_KEY_HOME);
  ASSERT_TRUE(s->WaitUntil([&] { return BarOn(*s, ".."); })) << s->ScreenText();
  MoveBarTo(*s, kDir);
  if (HasFatalFailure()) return;
  s->SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow(std::string(" GAME/") + kDir + " ") != 0 && s->FindRow(kInner) != 0;
  })) << s->ScreenText();

  // Typed as the list shows it, the name opens the file.
  s->SendKeys(kInner);
  ASSERT_TRUE(s->WaitUntil([&] {
    const int row = s->FindRow("Enter filename");
    return row != 0 && s->RowText(row + 1).find(kInner) != std::string::npos;
  })) << s->ScreenText();
  s->SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s->WaitUntil([&] {
    return ViewerOf(*s, std::string(kDir) + "/" + kInner) && s->FindRow("Inner line") != 0;
  })) << s->ScreenText();

  s->SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitUntil([&] {
    return s->FindRow("Enter filename") == 0 && BarRow(*s) != 0 && s->FindRow(kInner) != 0 &&
           !ViewerOf(*s, kInner);
  })) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s);
  QuitFromMenu(*s);
}

}  // namespace
}  // namespace inkpeek::testing
