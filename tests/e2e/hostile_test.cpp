// Terminal safety: a game directory full of hostile bytes (escape sequences, C1 controls, bells,
// NUL, huge lines, control bytes in file names and in the configuration) shown through every
// screen that shows outside text. Nothing of it may reach the terminal as a control: what the
// program writes is parsed and only what the screen library itself sends is let through.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/program_support.h"
#include "e2e/pty_support.h"

namespace inkpeek::testing {
namespace {

// What the terminal was sent, checked sequence by sequence.
struct OutputCheck {
  std::string foreign;  // the first thing that is not ours, described; empty when all is well
  int bells = 0;        // BEL bytes outside any sequence: the program's own bell
};

std::string Describe(std::string_view out, std::size_t at, std::string_view what) {
  std::string shown;
  for (std::size_t i = at; i < out.size() && i < at + 24; ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b >= 0x20 && b < 0x7F) {
      shown += static_cast<char>(b);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[b >> 4];
      shown += kHex[b & 15];
    }
  }
  return std::string(what) + " at byte " + std::to_string(at) + ": " + shown;
}

// Only what ncurses sends for a screen like ours: text as UTF-8 without C0/C1 code points,
// CR, LF, BS, TAB, the bell on its own, and these escape sequences: CSI cursor moves and
// positioning, SGR, scroll region, erase, insert/delete, repeat, mode set/reset, the title
// stack push/pop that goes with the alternate screen; ESC 7/8, =, >, M, D, E and character-set
// designations. Everything else (OSC, DCS, APC, PM, SOS, device queries, raw C1 bytes, DEL,
// invalid UTF-8) is foreign.
OutputCheck CheckTerminalOutput(std::string_view out) {
  OutputCheck check;
  std::size_t i = 0;
  auto fail = [&](std::size_t at, std::string_view what) {
    check.foreign = Describe(out, at, what);
    return check;
  };
  while (i < out.size()) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      if (i + 1 >= out.size()) return fail(i, "unfinished escape");
      const char next = out[i + 1];
      if (next == '[') {
        std::size_t j = i + 2;
        std::string params;
        while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) params += out[j++];
        std::string inter;
        while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) inter += out[j++];
        if (j >= out.size()) return fail(i, "unfinished CSI");
        const char final = out[j];
        const bool plain = inter.empty();
        const bool ok = (plain && std::string_view("HfABCDEFGdmrJKXLMSTP@bhl").find(final) !=
                                      std::string_view::npos) ||
                        (plain && final == 't' && (params == "22;0;0" || params == "23;0;0")) ||
                        (inter == " " && final == 'q');  // cursor shape
        if (!ok) return fail(i, "foreign CSI sequence");
        i = j + 1;
        continue;
      }
      if (next == '(' || next == ')') {
        if (i + 2 >= out.size()) return fail(i, "unfinished designation");
        i += 3;
        continue;
      }
      if (std::string_view("78=>MDE").find(next) != std::string_view::npos) {
        i += 2;
        continue;
      }
      return fail(i, "foreign escape (OSC, DCS, APC, PM or other)");
    }
    if (b == 0x07) {
      ++check.bells;
      ++i;
      continue;
    }
    if (b < 0x20) {
      if (b == '\r' || b == '\n' || b == '\b' || b == '\t') {
        ++i;
        continue;
      }
      return fail(i, "C0 control");
    }
    if (b == 0x7F) return fail(i, "DEL");
    if (b < 0x80) {
      ++i;
      continue;
    }
    // UTF-8: the length from the lead byte, continuation bytes 10xxxxxx, shortest form.
    int length = 0;
    char32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      cp = b & 0x07;
    } else {
      return fail(i, b <= 0x9F ? "raw C1 byte" : "invalid UTF-8");
    }
    if (i + length > out.size()) return fail(i, "unfinished UTF-8");
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(out[i + k]);
      if ((c & 0xC0) != 0x80) return fail(i, "invalid UTF-8");
      cp = cp << 6 | (c & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return fail(i, "overlong UTF-8");
    if (cp >= 0x80 && cp <= 0x9F) return fail(i, "C1 control as UTF-8");
    i += length;
  }
  return check;
}

TEST(TerminalOutputCheck, RejectsWhatIsNotOurs) {
  // What ncurses sends: the alternate screen, positions, colours, box drawing, a bell.
  const std::string ours =
      "\x1b[?1049h\x1b[22;0;0t\x1b[1;25r\x1b[H\x1b[2J\x1b[39;49m\x1b[1;1H\xe2\x96\x92\x1b[3b"
      "\x1b[0;1;37;41m  Quit\x1b[K\r\n\x1b(B\x1b)0\x1b=\x1b[?25l\x07\x1b[?12l\x1b[?25h"
      "\x1b[2 q\x1b[?1049l\x1b[23;0;0t";
  const OutputCheck clean = CheckTerminalOutput(ours);
  EXPECT_EQ(clean.foreign, "");
  EXPECT_EQ(clean.bells, 1);

  const std::vector<std::string> injected = {
      "\x1b]52;c;SGVsbG8=\x07",  // clipboard write
      "\x1b]0;owned\x07",        // title
      "\x1b[6n",                 // cursor position report
      "\x1b[c",                  // device attributes
      "\x1b[>c",                 // secondary device attributes
      "\x1bP+q544e\x1b\\",       // DCS query
      "\x1b_apc\x1b\\",          // APC
      "\x1b^pm\x1b\\",           // PM
      "\x9b"
      "6n",  // 8-bit CSI
      "\x9d"
      "0;x\x07",   // 8-bit OSC
      "\xc2\x9b",  // C1 CSI as UTF-8
      "\x1b[21t",  // title report
      "\x7f",
      "\x05",
      "\xff",
  };
  for (const std::string& bad : injected) {
    const OutputCheck check = CheckTerminalOutput(ours + bad + "\x1b[H");
    EXPECT_NE(check.foreign, "") << "let through: " << Describe(bad, 0, "");
  }
}

// One record of PLAYER.DAT: the handle's length byte, 20 bytes, the real name's length byte and
// its characters; the length bytes may claim more than the field holds.
std::string PlayerRecord(std::string_view handle, std::string_view realName, int handleLength,
                         int realNameLength) {
  std::string record(236, '\0');
  record[0] = static_cast<char>(handleLength);
  record.replace(1, std::min<std::size_t>(handle.size(), 20), handle.substr(0, 20));
  record[21] = static_cast<char>(realNameLength);
  record.replace(22, std::min<std::size_t>(realName.size(), 214), realName.substr(0, 214));
  return record;
}

void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// The escape sequences a hostile player would write into mail and boards, each on its line.
std::string HostileLines(std::string_view marker) {
  using namespace std::string_literals;
  std::string text = std::string(marker) + "\r\n";
  text += "clip \x1b]52;c;SGVsbG8=\x07 end\r\n";
  text += "title \x1b]0;owned\x07 and \x1b]2;owned\x1b\\ end\r\n";
  text += "query \x1b[6n \x1b[c \x1b[>c \x1b[5n \x1b[21t end\r\n";
  text +=
      "c1 \x9b"
      "6n \x9d"
      "0;x\x07 \x90q\x9c \x9f end\r\n";
  text += "dcs \x1bP$q\"p\x1b\\ apc \x1b_x\x1b\\ pm \x1b^x\x1b\\ end\r\n";
  text += "nul \0\0\0 del \x7f end\r\n"s;
  text += std::string(200, '\x07') + "\r\n";
  text += "`2colour `!codes `@\x1b[31m `\x1b]0;x\x07\r\n";
  return text;
}

std::string EveryByte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path root = work_.Path();
    game_ = root / "game";
    std::filesystem::create_directories(game_);
    using namespace std::string_literals;

    // Mail: small enough for the file choosers' size guard.
    Write(game_ / "MAIL0.DAT", HostileLines("Mail-of-Seth") + EveryByte() + "\r\n");
    Write(game_ / "MAIL1.DAT", HostileLines("Mail-of-Violet") + std::string(4000, '\x1b'));
    Write(game_ / "MAIL2.DAT", "Mail-of-Third\r\n" + EveryByte() + EveryByte());
    // Boards and logs: also huge lines and every byte in every position.
    Write(game_ / "DARKBAR.TXT", HostileLines("Tavern-board") + EveryByte() + "\r\n");
    Write(game_ / "LOGNOW.TXT", HostileLines("Daily-log") + std::string(100000, 'x') + "\x1b]0;" +
                                    std::string(100000, 'y') + "\x07\r\n" + EveryByte());
    Write(game_ / "GARDEN.TXT", HostileLines("Garden-board") + "\x1b[6n\x1b[6n\r\n");
    Write(game_ / "BAR.TXT", HostileLines("Inn-board") + std::string(100000, '\x9b') + "\r\n");
    Write(game_ / "DIRT.TXT", HostileLines("Dirt-file") + std::string(1000, '\0') + EveryByte());
    // Names shown by the file pickers.
    Write(game_ / "MAIL7\x1b[6n.DAT", "Mail-with-a-query-name\r\n");
    Write(game_ / "MAIL8\x1b]0;x\x07.DAT", "Mail-with-a-title-name\r\n");
    Write(game_ / "\x1b]52;c;SGVsbG8=\x07.TXT", "clipboard name\r\n");
    Write(game_ /
              "\x9b"
              "6n\x90\x9c\x7f\x01\x02.TXT",
          "c1 name\r\n");
    Write(game_ / "\xff\xfe\xc0\x80.TXT", "invalid utf-8 name\r\n");
    std::filesystem::create_directories(game_ / "DIR\x1b[2J\x07");

    std::string players;
    players += PlayerRecord("Seth\x1b]0;t\x07", "\x1b]52;c;SGVsbG8=\x07 Seth Real", 255, 255);
    players += PlayerRecord(
        "Violet\x9b"
        "6n\x07",
        "Violet \x1b[6n\x1b[c real", 20, 255);
    players += PlayerRecord(EveryByte().substr(1, 20), EveryByte().substr(128), 255, 214);
    Write(game_ / "PLAYER.DAT", players);

    // The configuration: control bytes in the names, aliases and editor path.
    std::string config;
    for (const std::string& line :
         {"Sy\x1b]0;sysop\x07op"s, "\x1b[6nLast"s,
          "BBS \x9b"
          "6n\x07\x07"s,
          game_.string(), (root / "other").string(), ""s, "/nonexistent/\x1b]0;ed\x07"s,
          "Hostile\x1b[c"s, "Other\x1b]52;c;SGVsbG8=\x07"s, "\x90\x9c\x01"s}) {
      config += line + "\r\n";
    }
    Write(root / "INKPEEK.CFG", config);
  }

  std::unique_ptr<PtySession> Start() { return StartProgram(work_.Path()); }

  // The viewer is up on `marker`'s file: its status row and the marker line.
  static void WaitForViewer(PtySession& s, const std::string& marker) {
    ASSERT_TRUE(s.WaitUntil([&] {
      return s.RowText(24).rfind("File: ", 0) == 0 && s.FindRow(marker) != 0;
    })) << "no viewer on "
        << marker << "\n"
        << s.ScreenText();
  }

  // Pages through the whole file and back, so every line has been on the screen.
  void PageThrough(PtySession& s) {
    for (int i = 0; i < 4; ++i) Send(s, VTERM_KEY_PAGEDOWN);
    Send(s, VTERM_KEY_END);
    Send(s, VTERM_KEY_HOME);
    s.Pump(200);
  }

  // Keys sent, counted: the program may ring the bell once for each.
  void Send(PtySession& s, VTermKey key) {
    s.SendKey(key);
    ++keysSent_;
  }
  void Type(PtySession& s, std::string_view text) {
    s.SendKeys(text);
    keysSent_ += static_cast<int>(text.size());
  }
  int keysSent_ = 0;

  ScratchDir work_;
  std::filesystem::path game_;
};

TEST_F(HostileTest, NothingFromTheFilesReachesTheTerminalAsAControl) {
  auto s = Start();
  WaitForMenu(*s);
  EXPECT_NE(s->FindRow("Now Viewing Hostile"), 0) << s->ScreenText();

  // The five text files of the main menu.
  const std::vector<std::pair<std::string, std::string>> entries = {{"D", "Tavern-board"},
                                                                    {"E", "Daily-log"},
                                                                    {"F", "Garden-board"},
                                                                    {"G", "Inn-board"},
                                                                    {"H", "Dirt-file"}};
  for (const auto& [key, marker] : entries) {
    Type(*s, key);
    WaitForViewer(*s, marker);
    PageThrough(*s);
    Send(*s, VTERM_KEY_ESCAPE);
    WaitForMenu(*s);
  }

  // The mail-file chooser: the list with the hostile names, then the first mail file.
  Type(*s, "A");
  ASSERT_TRUE(s->WaitForText("MAIL0.DAT")) << s->ScreenText();
  Send(*s, VTERM_KEY_ENTER);
  WaitForViewer(*s, "Mail-of-Seth");
  PageThrough(*s);
  Send(*s, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitUntil([&] { return s->RowText(24).rfind("File: ", 0) != 0; }));
  ASSERT_TRUE(s->WaitForText("MAIL0.DAT")) << s->ScreenText();
  Send(*s, VTERM_KEY_ESCAPE);
  WaitForMenu(*s);

  // Any file: the list with directories and names, then a file typed by name.
  Type(*s, "I");
  ASSERT_TRUE(s->WaitForText("PLAYER.DAT")) << s->ScreenText();
  Type(*s, "MAIL2.DAT\r");
  WaitForViewer(*s, "Mail-of-Third");
  Send(*s, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitUntil([&] { return s->RowText(24).rfind("File: ", 0) != 0; }));
  ASSERT_TRUE(s->WaitForText("PLAYER.DAT")) << s->ScreenText();
  Send(*s, VTERM_KEY_ESCAPE);
  WaitForMenu(*s);

  // The roster by handle and by real name, and a player's mail from each.
  Type(*s, "B");
  ASSERT_TRUE(s->WaitForText("Violet")) << s->ScreenText();
  Send(*s, VTERM_KEY_ENTER);
  WaitForViewer(*s, "Mail-of-Seth");
  Send(*s, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitForText("Press F3 to exit!")) << s->ScreenText();
  Send(*s, static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
  WaitForMenu(*s);

  Type(*s, "C");
  ASSERT_TRUE(s->WaitForText("Seth Real")) << s->ScreenText();
  Send(*s, VTERM_KEY_DOWN);
  Send(*s, VTERM_KEY_ENTER);
  WaitForViewer(*s, "Mail-of-Violet");
  Send(*s, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitForText("Press F3 to exit!")) << s->ScreenText();
  Send(*s, static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
  WaitForMenu(*s);

  // The settings screen and the game selection show the configuration's values.
  Type(*s, "J");
  ASSERT_TRUE(s->WaitForText("Editor")) << s->ScreenText();
  Send(*s, VTERM_KEY_ESCAPE);
  WaitForMenu(*s);
  Type(*s, "K");
  ASSERT_TRUE(s->WaitForText("Other")) << s->ScreenText();
  Type(*s, "1");  // only a game number leaves
  WaitForMenu(*s);

  // Still answering its keys: Quit ends with 0 and the terminal as it was.
  Send(*s, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s->WaitUntil([&] { return MenuWithBarOn(*s, kQuitItem); })) << s->ScreenText();
  Send(*s, VTERM_KEY_ENTER);
  const std::optional<int> code = s->WaitExit();
  ASSERT_TRUE(code.has_value()) << "still running:\n" << s->ScreenText();
  EXPECT_EQ(*code, 0);
  EXPECT_FALSE(s->AltScreen());
  EXPECT_TRUE(s->CursorVisible());

  const OutputCheck check = CheckTerminalOutput(s->RawOutput());
  EXPECT_EQ(check.foreign, "") << s->RawOutput().size() << " bytes written";
  // The files hold hundreds of BEL bytes; the terminal rings at most once a key.
  EXPECT_LE(check.bells, keysSent_) << check.bells << "bells rung";
}

}  // namespace
}  // namespace inkpeek::testing
