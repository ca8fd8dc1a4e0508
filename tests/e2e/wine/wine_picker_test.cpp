// The any-file list of the Windows program end to end, under Wine in a pseudo-terminal: its
// directories, typed names (in the listed directory, with a drive letter, drive-relative, from
// a share's form of root), masks, sorting and help.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_support.h"
#include "e2e/wine/wine_support.h"

namespace inkpeek::testing {
namespace {

// The list's frame: "View almost anything" puts it at column 13, rows 4 to 20.
constexpr std::size_t kListLeft = 13;  // the frame's column, counted from 0: the inside's first
constexpr int kListTop = 4;
constexpr int kListBottom = 20;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  return s.substr(start);
}

class WinePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(demo_.Path() + "/INKPEEK.CFG",
               "Ada\r\nBrightwater\r\nThe Lantern Post BBS\r\nGAME\r\nGAME2\r\n\r\n"
               "notepad.exe\r\nDemo Realm\r\nFrostmere\r\n\r\n");
    // Text of our own, to know the viewer by, and one file in the working directory.
    WriteBytes(Game("DIRT.TXT"), "`2Dirt of the Demo Realm\r\n");
    WriteBytes(demo_.Path() + "/TOP.TXT", "`3At the top\r\n");
    s_ = StartWineConsole({}, demo_.Path());
    ASSERT_TRUE(s_->Started()) << s_->Error();
    ASSERT_TRUE(s_->WaitUntil(
        [&] { return s_->FindRow(kMenuTitle) != 0 && s_->CharAt(80, 25) == kShade; }, kWineStartMs))
        << s_->ScreenText();
    s_->SendKeys("I");  // View almost anything
    ASSERT_TRUE(s_->WaitForText("DIRT.TXT")) << s_->ScreenText();
  }

  std::string Game(const std::string& name) const { return demo_.Path() + "/GAME/" + name; }

  // The names listed, top to bottom (the long view: one a row, the name first, from the
  // column after the frame's).
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int y = kListTop + 1; y < kListBottom; ++y) {
      const std::u32string row = s_->RowCodePoints(y);
      std::string cell;
      for (std::size_t x = kListLeft; x < row.size() && x < kListLeft + 40; ++x)
        cell += row[x] < 128 ? static_cast<char>(row[x]) : '?';
      cell = Trimmed(cell.substr(0, cell.find("  ", 1)));
      if (!cell.empty()) names.push_back(cell);
    }
    return names;
  }

  bool Listed(const std::string& name) const {
    for (const std::string& n : Names())
      if (n == name) return true;
    return false;
  }

  // Types `name` into the file-name entry and ends it with Enter.
  void Type(const std::string& name) {
    s_->SendKeys(name.substr(0, 1));
    ASSERT_TRUE(s_->WaitForText("Enter filename (or Esc)")) << s_->ScreenText();
    s_->SendKeys(name.substr(1));
    s_->Pump(200);
    s_->SendKey(VTERM_KEY_ENTER);
  }

  ScratchDir demo_{std::string(INKPEEK_SOURCE_DIR) + "/demo"};
  std::unique_ptr<PtySession> s_;
};

TEST_F(WinePickerTest, DirectoriesAreEnteredAndLeft) {
  EXPECT_EQ(Names().front(), "..") << s_->ScreenText();
  ASSERT_EQ(Names().at(1), "NEWS") << s_->ScreenText();
  s_->SendKey(VTERM_KEY_DOWN);
  s_->SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s_->WaitUntil([&] { return Listed("HARVEST.LOG") && Listed("RIDGE.TXT"); }))
      << s_->ScreenText();
  EXPECT_FALSE(Listed("DIRT.TXT"));
  s_->SendKey(VTERM_KEY_ENTER);  // on ".."
  ASSERT_TRUE(s_->WaitUntil([&] { return Listed("DIRT.TXT"); })) << s_->ScreenText();
  // Back with the bar on the directory left: Enter goes in again.
  s_->SendKey(VTERM_KEY_ENTER);
  EXPECT_TRUE(s_->WaitUntil([&] { return Listed("HARVEST.LOG"); })) << s_->ScreenText();
}

// Names typed as the host takes them: in the listed directory, from a drive's root, a drive's
// working directory, or a share's form of root (Wine has no network shares; the device form
// \\.\Z:\ has the same two-part root).
TEST_F(WinePickerTest, TypedNamesWithDrivesAndSharesAreTaken) {
  const std::string news = Dos(demo_.Path() + "/GAME/NEWS");
  const struct {
    std::string typed;
    std::vector<std::string> listed;  // names that must be listed after it
    std::string notListed;
  } cases[] = {
      {"..\\GAME\\NEWS", {"HARVEST.LOG", "RIDGE.TXT"}, "DIRT.TXT"},
      {news, {"HARVEST.LOG", "RIDGE.TXT"}, "DIRT.TXT"},
      {news + "\\..", {"NEWS", "DIRT.TXT"}, "HARVEST.LOG"},
      {"Z:GAME\\NEWS", {"HARVEST.LOG"}, "DIRT.TXT"},  // from drive Z:'s working directory
      {"\\\\.\\" + news + "\\", {"HARVEST.LOG"}, "DIRT.TXT"},
      {"Z:*.TXT", {"TOP.TXT"}, "DIRT.TXT"},  // the working directory's .TXT files
      {Dos(demo_.Path()) + "\\GAME\\*.DAT", {"MAIL3.DAT", "PLAYER.DAT"}, "DIRT.TXT"},
      // A directory whose name is not ASCII, typed as the list shows it, before a mask.
      {"..\\GAME\\\u00e0 la\\*.TXT", {"IN.TXT"}, "DIRT.TXT"},
      {"C:\\", {"windows"}, "DIRT.TXT"},
  };
  std::filesystem::create_directory(Game("\u00e0 la"));
  WriteBytes(Game("\u00e0 la/IN.TXT"), "inside\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // From the second game's directory, whose list is like none of the lists looked for.
    Type(Dos(demo_.Path() + "/GAME2") + "\\*.*");
    ASSERT_TRUE(s_->WaitUntil([&] { return Listed("MAIL1.DAT") && !Listed("MAIL3.DAT"); }))
        << s_->ScreenText();
    Type(c.typed);
    EXPECT_TRUE(s_->WaitUntil([&] {
      for (const std::string& name : c.listed)
        if (!Listed(name)) return false;
      return !Listed(c.notListed);
    })) << s_->ScreenText();
  }
  // A file typed with its drive opens in the viewer; the list comes back after it where it was.
  Type(Dos(Game("DIRT.TXT")));
  ASSERT_TRUE(s_->WaitForText("Dirt of the Demo Realm")) << s_->ScreenText();
  s_->SendKey(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(s_->WaitUntil([&] { return Listed("windows") && !Listed("DIRT.TXT"); }))
      << s_->ScreenText();
}

TEST_F(WinePickerTest, SortsAndHelp) {
  // By name at the start, directories first; by size (Alt-S), then reversed (Alt-R).
  std::vector<std::string> names = Names();
  ASSERT_GE(names.size(), 4u) << s_->ScreenText();
  EXPECT_EQ(names[0], "..");
  EXPECT_EQ(names[1], "NEWS");
  EXPECT_EQ(names[2], "BAR.TXT");
  s_->SendChar('s', VTERM_MOD_ALT);
  ASSERT_TRUE(s_->WaitForText("Size\u2191")) << s_->ScreenText();
  names = Names();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[2], "MAIL3.DAT") << "the empty file first: " << s_->ScreenText();
  s_->SendChar('r', VTERM_MOD_ALT);
  ASSERT_TRUE(s_->WaitForText("Size\u2193")) << s_->ScreenText();
  names = Names();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[1], "NEWS") << "directories stay first";
  EXPECT_NE(names[2], "MAIL3.DAT") << s_->ScreenText();
  EXPECT_EQ(names.back(), "MAIL3.DAT") << s_->ScreenText();

  s_->SendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)));
  ASSERT_TRUE(s_->WaitForText("Keys of the file list")) << s_->ScreenText();
  EXPECT_NE(s_->FindRow("type a file name or a mask"), 0) << s_->ScreenText();
  s_->SendKeys("x");  // any key closes it, and is not typed as a name
  ASSERT_TRUE(s_->WaitUntil([&] { return s_->FindRow("Keys of the file list") == 0; }))
      << s_->ScreenText();
  s_->Pump(300);
  EXPECT_EQ(s_->FindRow("Enter filename (or Esc)"), 0) << s_->ScreenText();
  EXPECT_TRUE(Listed("DIRT.TXT"));
}

}  // namespace
}  // namespace inkpeek::testing
