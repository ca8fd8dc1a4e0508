#include "ui/kit.h"

#include <gtest/gtest.h>

#include "support/scripted_terminal.h"
#include "ui/background.h"

namespace inkpeek::ui {
namespace {

using testing::RowText;
using testing::ScriptedTerminal;

TEST(KitWrites, PositionsOfCentredAndBetween) {
  ScriptedTerminal term;
  Kit kit(term);
  // The start column is 1 + (80 - length) / 2, rounded down: 17 characters give 1 + 31 = 32, and
  // 41 give 1 + 19 = 20.
  kit.WriteCentred(2, 15, 1, "Press F1 for Help");  // 17 characters
  EXPECT_EQ(testing::FindOnRow(kit.screen, 2, "Press"), 32);
  kit.WriteCentred(3, 15, 1, "Warning! Things get hairy with big files!");  // 41
  EXPECT_EQ(testing::FindOnRow(kit.screen, 3, "Warning"), 20);
  kit.WriteBetween(5, 75, 6, 15, 1, "Current Settings!");  // 17 in 71 columns
  EXPECT_EQ(testing::FindOnRow(kit.screen, 6, "Current"), 5 + (71 - 17) / 2);
  kit.WriteBetween(10, 12, 7, 15, 1, "longer than the gap");
  EXPECT_EQ(testing::FindOnRow(kit.screen, 7, "longer"), 10);
  EXPECT_EQ(kit.screen.At(32, 2).attr, Attr(15, 1));
}

TEST(KitWrites, TextRunsOnIntoTheNextRowAndIsCutTo80) {
  ScriptedTerminal term;
  Kit kit(term);
  kit.WriteAt(78, 1, 7, 0, "abcde");
  EXPECT_EQ(RowText(kit.screen, 1, 78, 80), "abc");
  EXPECT_EQ(RowText(kit.screen, 2, 1, 2), "de");
  kit.WriteAt(1, 25, 7, 0, std::string(85, 'z'));  // never past the last cell
  EXPECT_EQ(RowText(kit.screen, 25), std::string(80, 'z'));
  // The 81st character is cut before the text is laid out; if it were kept, the b would run on
  // into column 1 of row 11.
  kit.WriteAt(1, 10, 7, 0, std::string(80, 'a') + "b");
  EXPECT_EQ(kit.screen.At(1, 11).ch, ' ');
  EXPECT_EQ(kit.screen.cursorX, 1);  // kit writes leave the cursor alone
}

TEST(KitWindows, FrameStylesAndShadow) {
  struct Case {
    int style;
    std::uint8_t tl, tr, bl, br, h, v;
  };
  const Case cases[] = {
      {0, ' ', ' ', ' ', ' ', ' ', ' '},   {1, 218, 191, 192, 217, 196, 179},
      {2, 201, 187, 200, 188, 205, 186},   {3, 214, 183, 211, 189, 196, 186},
      {4, 213, 184, 212, 190, 205, 179},   {6, 218, 191, 192, 217, 196, 179},
      {'*', '*', '*', '*', '*', '*', '*'},
  };
  for (const Case& c : cases) {
    ScriptedTerminal term;
    Kit kit(term);
    kit.FillArea(1, 1, 80, 25, 0, 1, 177);
    kit.OpenWindow(20, 5, 30, 9, 15, 1, c.style);
    const Screen& s = kit.screen;
    SCOPED_TRACE(c.style);
    EXPECT_EQ(s.At(20, 5).ch, c.tl);
    EXPECT_EQ(s.At(30, 5).ch, c.tr);
    EXPECT_EQ(s.At(20, 9).ch, c.bl);
    EXPECT_EQ(s.At(30, 9).ch, c.br);
    EXPECT_EQ(s.At(25, 5).ch, c.h);
    EXPECT_EQ(s.At(25, 9).ch, c.h);
    EXPECT_EQ(s.At(20, 7).ch, c.v);
    EXPECT_EQ(s.At(30, 7).ch, c.v);
    EXPECT_EQ(s.At(25, 7).ch, ' ');
    EXPECT_EQ(s.At(25, 7).attr, Attr(15, 1));
    // Of the styles listed, only 6 falls in this range: it has the frame of style 1 plus the
    // shadow. '*' is 42, so it draws itself as the frame and casts none.
    const bool shadow = c.style >= 5 && c.style <= 9;
    // Shadow: column X1-1 rows Y1+1..Y2+1 and row Y2+1 columns X1..X2-2.
    EXPECT_EQ(s.At(19, 6).ch, shadow ? 219 : 177);
    EXPECT_EQ(s.At(19, 10).ch, shadow ? 219 : 177);
    EXPECT_EQ(s.At(28, 10).ch, shadow ? 219 : 177);
    EXPECT_EQ(s.At(29, 10).ch, 177);
    EXPECT_EQ(s.At(19, 5).ch, 177);
    if (shadow) {
      EXPECT_EQ(s.At(19, 6).attr, Attr(8, 0));
    }
    kit.CloseWindow();
    // \xB1 is the fill character 177. Checking whole rows shows that closing also restores the
    // shadow cells, which lie outside the window's rectangle.
    for (int y = 1; y <= 25; ++y) ASSERT_EQ(RowText(s, y), std::string(80, '\xB1')) << y;
  }
}

TEST(KitWindows, TheStackSavesTenAndDrawsTheRestUnsaved) {
  ScriptedTerminal term;
  Kit kit(term);
  kit.FillArea(1, 1, 80, 25, 0, 1, 177);
  // Each window sits one cell further right and down. The tenth, the last one saved, ends at (29,
  // 19), while the twelfth spans (12, 12) to (31, 21), so no restore reaches its bottom-right
  // corner.
  for (int i = 0; i < 12; ++i) kit.OpenWindow(1 + i, 1 + i, 20 + i, 10 + i, 15, 1, 1);
  EXPECT_EQ(kit.SavedWindows(), 10);
  EXPECT_EQ(kit.screen.At(12, 12).ch, 218);  // the twelfth is drawn
  for (int i = 0; i < 10; ++i) kit.CloseWindow();
  EXPECT_EQ(kit.SavedWindows(), 0);
  kit.CloseWindow();  // an empty stack: nothing
  // The unsaved windows' cells outside the saved regions stay.
  EXPECT_EQ(kit.screen.At(31, 21).ch, 217);
  EXPECT_EQ(kit.screen.At(1, 1).ch, 177);
}

TEST(KitWindows, CloseRestoresCursorPositionAndVisibility) {
  ScriptedTerminal term;
  Kit kit(term);
  kit.screen.cursorX = 7;
  kit.screen.cursorY = 3;
  kit.HideCursor();
  kit.OpenWindow(10, 10, 20, 12, 15, 1, 2);
  // Visibility and column are both changed while the window is open, so the final checks pass only
  // if closing brings back the values from before it opened.
  kit.ShowCursor();
  kit.screen.cursorX = 11;
  kit.CloseWindow();
  EXPECT_EQ(kit.screen.cursorX, 7);
  EXPECT_EQ(kit.screen.cursorY, 3);
  EXPECT_FALSE(kit.screen.cursorVisible);
}

TEST(KitWindows, MessageBoxWaitsForAKeyAndRestores) {
  ScriptedTerminal term({Key{'x', 0}});
  Kit kit(term);
  PaintBackground(kit);
  kit.MessageBox(25, 12, 15, 4, 2, "File is too big!  Slam any key!");
  // The 31 characters and two frame columns span 25 to 57. The literal is split after \xBA because
  // the F of "File" is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(RowText(term.last, 13, 25, 57),
            "\xBA"
            "File is too big!  Slam any key!\xBA");
  EXPECT_EQ(term.last.At(26, 13).attr, Attr(15, 4));
  EXPECT_EQ(term.last.At(57, 14).ch, 188);
  EXPECT_EQ(RowText(kit.screen, 13), std::string(80, '\xB1'));
}

TEST(KitKeys, GetKeyTakesTheKitsExtendedKeysAndSkipsTheRest) {
  const std::pair<int, bool> cases[] = {
      {15, true},  {25, true},  {30, true},  {38, true},   {44, true},  {50, true},  {59, true},
      {61, true},  {68, true},  {71, true},  {72, true},   {73, true},  {75, true},  {77, true},
      {79, true},  {80, true},  {81, true},  {127, true},  {128, true}, {140, true}, {14, false},
      {26, false}, {39, false}, {43, false}, {51, false},  {58, false}, {69, false}, {70, false},
      {74, false}, {76, false}, {78, false}, {141, false}, {0, false},
  };
  for (auto [scan, taken] : cases)
    EXPECT_EQ(GetKeyTakes(ExtendedKey(static_cast<std::uint8_t>(scan))), taken) << scan;

  // Skipped extended keys are read past; ordinary keys come whole, whatever their number.
  ScriptedTerminal term(
      {Key{0, 14}, Key{0, 61}, Key{'a', 0}, Key{0, 70}, Key{200, 0}, testing::kEsc});
  Kit kit(term);
  EXPECT_EQ(kit.GetKey(), keys::kF3);
  EXPECT_EQ(kit.GetKey(), CharKey('a'));
  // The character 200 is no Up arrow, though Up is 128 + 72.
  EXPECT_EQ(kit.GetKey(), (Key{200, 0}));
  EXPECT_EQ(kit.GetKey(), keys::kEsc);
}

TEST(KitKeys, ReadKeyGivesWholePairs) {
  ScriptedTerminal term({testing::kDown, Key{'e', 0}});
  Kit kit(term);
  EXPECT_EQ(kit.ReadKey(), keys::kDown);
  EXPECT_EQ(kit.ReadKey(), CharKey('e'));
  EXPECT_THROW(kit.ReadKey(), InputEnded);
}

TEST(KitStrings, PadLastStrip) {
  EXPECT_EQ(PadRight("abc", 5, '.'), "abc..");
  EXPECT_EQ(PadRight("abcdef", 4, '.'), "abcd");
  EXPECT_EQ(LastChars(3, "abcdef"), "def");
  EXPECT_EQ(LastChars(9, "abc"), "abc");
  EXPECT_EQ(StripChar('L', ' ', "  a b  "), "a b  ");
  EXPECT_EQ(StripChar('R', ' ', "  a b  "), "  a b");
  EXPECT_EQ(StripChar('B', ' ', "  a b  "), "a b");
  // Mode A also removes the blank between the letters, which B keeps because it strips only the
  // two ends.
  EXPECT_EQ(StripChar('A', ' ', "  a b  "), "ab");
  EXPECT_EQ(StripChar('B', ' ', "    "), "");
}

TEST(KitBackground, PaintsTheShadeAndLeavesTheConsoleBlack) {
  ScriptedTerminal term;
  Kit kit(term);
  // A non-zero background is set first so that the last check proves PaintBackground reset it.
  // That check shifts out the foreground and masks three bits, leaving the background colour
  // alone.
  kit.console.SetBackground(4);
  PaintBackground(kit);
  for (int y = 1; y <= 25; ++y) {
    ASSERT_EQ(RowText(kit.screen, y), std::string(80, '\xB1'));
    ASSERT_TRUE(testing::RowHasAttr(kit.screen, y, 1, 80, Attr(0, 1)));
  }
  EXPECT_EQ((kit.console.TextAttr() >> 4) & 7, 0);
}

}  // namespace
}  // namespace inkpeek::ui

namespace inkpeek::ui {
namespace {

// A resize reaches only the screen that watches for it, at the windows it had open then: a
// box over it or a field it pauses for takes the next key instead, and the screen is told once
// it reads again. Without a watch the resize is not seen at all.
TEST(KitResizes, OnlyTheWatchingScreenIsToldAndNoKeyIsLost) {
  ScriptedTerminal term({kResizedKey, Key{'a', 0}, kResizedKey, kResizedKey, Key{'b', 0},
                         Key{'c', 0}, kResizedKey, Key{'d', 0}, Key{'e', 0}});
  Kit kit(term);
  EXPECT_EQ(kit.GetKey(), (Key{'a', 0}));
  {
    const ResizeWatch watch(kit);
    EXPECT_EQ(kit.GetKey(), kResizedKey);
    kit.OpenWindow(10, 5, 30, 9, 7, 1, 1);
    EXPECT_EQ(kit.GetKey(), (Key{'b', 0}));
    kit.CloseWindow();
    EXPECT_EQ(kit.ReadKey(), kResizedKey);
    {
      const ResizePause pause(kit);
      EXPECT_EQ(kit.GetKey(), (Key{'c', 0}));
      EXPECT_EQ(kit.ReadKeyWithin(10), (Key{'d', 0}));
    }
    EXPECT_EQ(kit.ReadKeyWithin(10), kResizedKey);
    EXPECT_EQ(kit.GetKey(), (Key{'e', 0}));
  }
}

// The window changed size while no screen watched (a box between two passes of a list): a
// screen that then starts watching on a screen of the old size is told at its first read, one
// laid out at the window's size is not.
TEST(KitResizes, AWatchStartedOnAScreenOfAnotherSizeIsToldFirst) {
  ScriptedTerminal term({Key{'a', 0}});
  term.Add(testing::Resize{{100, 40}});
  term.Add({Key{'b', 0}, Key{'c', 0}, Key{'d', 0}});
  Kit kit(term);
  EXPECT_EQ(kit.GetKey(), (Key{'a', 0}));
  EXPECT_EQ(kit.GetKey(), (Key{'b', 0}));
  {
    const ResizeWatch watch(kit);
    EXPECT_EQ(kit.ReadKey(), kResizedKey);
    EXPECT_EQ(kit.ReadKey(), (Key{'c', 0}));
  }
  ScreenScope whole(kit, kit.WindowSize());
  const ResizeWatch watch(kit);
  EXPECT_EQ(kit.ReadKey(), (Key{'d', 0}));
}

// The kit's screen at the window's size for a screen that fills it, and back to what it was.
TEST(KitResizes, ScreenScopeSizesTheScreenAndTheConsoleWindow) {
  ScriptedTerminal term;
  Kit kit(term);
  {
    ScreenScope whole(kit, {132, 50});
    EXPECT_EQ(kit.screen.Size(), (ScreenSize{132, 50}));
    EXPECT_EQ(kit.console.WindowRight(), 132);
    EXPECT_EQ(kit.console.WindowBottom(), 50);
    kit.WriteAt(1, 1, 7, 0, std::string(132, 'x'));
    EXPECT_EQ(kit.screen.At(132, 1).ch, 'x');
    EXPECT_FALSE(whole.Fit({132, 50}));
    EXPECT_TRUE(whole.Fit({80, 24}));
    EXPECT_EQ(kit.screen.At(1, 1).ch, ' ');
  }
  EXPECT_EQ(kit.screen.Size(), (ScreenSize{80, 25}));
  EXPECT_EQ(kit.console.WindowBottom(), 25);
}

}  // namespace
}  // namespace inkpeek::ui
