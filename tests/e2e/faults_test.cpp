// Faults from outside, on the real program in a pseudo-terminal: terminating signals in every
// screen, a full disk during a post, files and directories that go away or cannot be read
// while they are shown. The sysop always sees the program's own screens or its run-time error
// report, and the terminal is given back as it was.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/program_support.h"
#include "e2e/pty_support.h"
#include "e2e/terminfo_support.h"

namespace inkpeek::testing {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string PlayerRecord(std::string_view handle, std::string_view realName) {
  std::string record(236, '\0');
  record[0] = static_cast<char>(handle.size());
  record.replace(1, handle.size(), handle);
  record[21] = static_cast<char>(realName.size());
  record.replace(22, realName.size(), realName);
  return record;
}

// The temporary files of a safe replace left anywhere under `dir`.
std::vector<std::string> TempFilesUnder(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".inkpeek.", 0) == 0)
      found.push_back(entry.path().string());
  }
  return found;
}

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = work_.Path();
    game_ = root_ / "game";
    fs::create_directories(game_);
    Write(game_ / "PLAYER.DAT",
          PlayerRecord("Seth", "Seth Able") + PlayerRecord("Violet", "Violet Fair"));
    Write(game_ / "MAIL0.DAT", "Mail-of-Seth\r\n");
    Write(game_ / "MAIL1.DAT", "Mail-of-Violet\r\n");
    std::string board;
    for (int i = 0; i < 200; ++i)
      board += "  `2Player " + std::to_string(i) + "\r\n  `0Board line " + std::to_string(i) +
               std::string(60, '.') + "\r\n";
    board_ = board;
    Write(game_ / "DARKBAR.TXT", board_);
    Write(game_ / "LOGNOW.TXT", "Daily-log\r\n");
    Write(game_ / "BIG.TXT", std::string(20000, 'b'));
    Write(root_ / "INKPEEK.CFG", "Sysop\r\nName\r\nBBS\r\n" + game_.string() +
                                     "\r\n\r\n\r\n/nonexistent/editor\r\nMain\r\n\r\n\r\n");
  }

  std::unique_ptr<PtySession> Start(std::vector<std::string> argv = {}) {
    PtyOptions options;
    options.argv = std::move(argv);
    return StartProgram(root_.string(), options);
  }

  static void WaitFor(PtySession& s, const std::function<bool()>& done, std::string_view what) {
    ASSERT_TRUE(s.WaitUntil(done)) << "waiting for " << what << "\n" << s.ScreenText();
  }
  static void WaitForText(PtySession& s, const std::string& text) {
    WaitFor(
        s, [&] { return s.FindRow(text) != 0; }, text);
  }
  static void WaitForViewer(PtySession& s, const std::string& text) {
    WaitFor(
        s, [&] { return s.RowText(24).rfind("File: ", 0) == 0 && s.FindRow(text) != 0; },
        "the viewer on " + text);
  }

  ScratchDir work_;
  fs::path root_;
  fs::path game_;
  std::string board_;
};

// ---- Terminating signals in every screen ----

struct ScreenCase {
  const char* name;
  std::function<void(PtySession&)> reach;  // from the main menu to the screen
};

std::vector<ScreenCase> Screens() {
  auto typed = [](std::string keys, std::string shows) {
    return [keys, shows](PtySession& s) {
      s.SendKeys(keys);
      ASSERT_TRUE(s.WaitForText(shows)) << shows << "\n" << s.ScreenText();
    };
  };
  return {
      {"MainMenu", [](PtySession&) {}},
      {"Viewer",
       [](PtySession& s) {
         s.SendKeys("E");
         ASSERT_TRUE(s.WaitForText("Daily-log")) << s.ScreenText();
       }},
      {"RosterList", typed("B", "Press F3 to exit!")},
      {"FilePicker", typed("I", "PLAYER.DAT")},
      {"SettingsScreen", typed("J", "Editor")},
      {"SenderMenu",
       [](PtySession& s) {
         s.SendKeys("D");
         ASSERT_TRUE(s.WaitForText("Board line 10")) << s.ScreenText();
         s.SendKeys("a");  // Add
         ASSERT_TRUE(s.WaitForText("Select the person the mail is from!")) << s.ScreenText();
       }},
      {"MessageField",
       [](PtySession& s) {
         s.SendKeys("D");
         ASSERT_TRUE(s.WaitForText("Board line 10")) << s.ScreenText();
         s.SendKeys("a");  // Add
         ASSERT_TRUE(s.WaitForText("Select the person the mail is from!")) << s.ScreenText();
         s.SendKeys("G");  // Seth Able
         ASSERT_TRUE(s.WaitForText("Enter whatever you have to say below:")) << s.ScreenText();
         s.SendKeys("half a messa");
         s.Pump(200);
       }},
      {"MessageBox", typed("IBIG.TXT\r", "File is too big!")},
  };
}

class SignalInScreenTest : public FaultsTest,
                           public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(SignalInScreenTest, TerminalRestoredAndNoTemporaryFileLeft) {
  const auto [screenIndex, signo] = GetParam();
  const ScreenCase screen = Screens()[static_cast<std::size_t>(screenIndex)];
  auto s = Start();
  WaitForMenu(*s);
  ASSERT_NO_FATAL_FAILURE(screen.reach(*s));
  s->Signal(signo);
  const std::optional<int> code = s->WaitExit();
  ASSERT_TRUE(code.has_value()) << screen.name << ": still running\n" << s->ScreenText();
  EXPECT_EQ(*code, 128 + signo) << screen.name;
  ExpectRestored(*s);
  EXPECT_EQ(TempFilesUnder(root_), std::vector<std::string>{});
  EXPECT_EQ(Read(game_ / "DARKBAR.TXT"), board_) << "the board changed without a post";
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, SignalInScreenTest,
                         ::testing::Combine(::testing::Range(0, 8),
                                            ::testing::Values(SIGTERM, SIGHUP)),
                         [](const auto& test) {
                           return std::string(Screens()[std::get<0>(test.param)].name) +
                                  (std::get<1>(test.param) == SIGTERM ? "_SIGTERM" : "_SIGHUP");
                         });

// ---- A full disk during a post ----

TEST_F(FaultsTest, FullDiskDuringPostIsToldTheOldBoardStaysAndTheMessageIsOfferedAgain) {
  // Files may grow to 8 KB (the board is 16 KB); past that a write fails with EFBIG instead
  // of the signal. The shell's ulimit -f counts 512-byte blocks.
  ASSERT_GT(board_.size(), 16000u);
  auto s = Start({"/bin/sh", "-c", "ulimit -f 16 && trap '' XFSZ && exec \"$0\"", INKPEEK_BINARY});
  WaitForMenu(*s);
  s->SendKeys("D");
  WaitForViewer(*s, "Board line 10");
  s->SendKeys("a");  // Add
  WaitForText(*s, "Select the person the mail is from!");
  s->SendKeys("G");
  WaitForText(*s, "Enter whatever you have to say below:");
  s->SendKeys("the disk is full\r");
  WaitForText(*s, "Nothing was posted to DARKBAR.TXT: write error. Press a key!");
  s->SendKey(VTERM_KEY_ENTER);
  WaitForViewer(*s, "Board line 10");
  // The next Add offers the message typed; Esc keeps it and leaves the board alone.
  s->SendKeys("a");
  WaitForText(*s, "Select the person the mail is from!");
  s->SendKeys("G");
  WaitForText(*s, "the disk is full");
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForViewer(*s, "Board line 10");
  s->SendKey(VTERM_KEY_ESCAPE);
  QuitFromMenu(*s);
  EXPECT_EQ(s->RawOutput().find("Runtime error"), std::string::npos);
  ExpectRestored(*s);
  EXPECT_EQ(Read(game_ / "DARKBAR.TXT"), board_);
  EXPECT_EQ(TempFilesUnder(root_), std::vector<std::string>{});
}

// ---- Running out of memory ----

// AddressSanitizer reserves terabytes of address space up front; under a small address-space
// limit its program does not start at all.
bool AddressSanitized() {
  return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
}

TEST_F(FaultsTest, OutOfMemoryRestoresTheTerminalAndSaysSoInOneLine) {
  if (AddressSanitized()) GTEST_SKIP() << "an address-space limit stops a sanitized program";
  auto s = Start({"/bin/sh", "-c", "ulimit -v 262144 && exec \"$0\"", INKPEEK_BINARY});
  WaitForMenu(*s);
  // The configuration grows far larger than the 256 MB the program may map (sparse: it takes
  // no disk); the menu reads it again when it comes back.
  fs::resize_file(root_ / "INKPEEK.CFG", std::uintmax_t{1} << 30);
  s->SendKeys("E");
  ASSERT_TRUE(s->WaitForText("Daily-log")) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  const std::optional<int> code = s->WaitExit();
  ASSERT_TRUE(code.has_value()) << "still running:\n" << s->ScreenText();
  EXPECT_EQ(*code, 1);
  ExpectRestored(*s);
  const std::string& out = s->RawOutput();
  EXPECT_EQ(ModesLeftSet(out, "xterm-256color"), "");
  // The line comes after the terminal is given back, and it is the only one.
  const std::size_t line = out.find("inkpeek: out of memory\r\n");
  ASSERT_NE(line, std::string::npos)
      << out.substr(out.size() - std::min<std::size_t>(out.size(), 300));
  const std::size_t leftAltScreen = out.rfind(TerminfoOf("xterm-256color", "rmcup"));
  ASSERT_NE(leftAltScreen, std::string::npos);
  EXPECT_LT(leftAltScreen, line);
  EXPECT_EQ(out.find('\n', line), out.size() - 1) << out.substr(line);
}

// A daily log four times the memory the program may map is shown all the same: only an index
// of its lines is held, and they are read from the file as they are shown.
TEST_F(FaultsTest, ALogBiggerThanTheProgramsMemoryIsShown) {
  if (AddressSanitized()) GTEST_SKIP() << "an address-space limit stops a sanitized program";
  {
    std::ofstream log(game_ / "LOGNOW.TXT", std::ios::binary);
    log << "First-line\r\n";
  }
  // A gigabyte of holes (lines of NUL bytes cut at the viewer's width), then the last line.
  fs::resize_file(game_ / "LOGNOW.TXT", std::uintmax_t{1} << 30);
  {
    std::ofstream log(game_ / "LOGNOW.TXT", std::ios::binary | std::ios::app);
    log << "\r\nLast-line\r\n";
  }
  auto s = Start({"/bin/sh", "-c", "ulimit -v 262144 && exec \"$0\"", INKPEEK_BINARY});
  WaitForMenu(*s);
  s->SendKeys("E");
  ASSERT_TRUE(s->WaitUntil(
      [&] { return s->FindRow("First-line") != 0 && s->FindRow("Last-line") != 0; }, 60000))
      << s->ScreenText();
  EXPECT_NE(s->RowText(24).find("Lines: 3"), std::string::npos) << s->RowText(24);
  // A search reads the lines from the file again: the match is marked.
  s->SendKeys("/last\r");
  ASSERT_TRUE(s->WaitUntil([&] {
    const int row = s->FindRow("Last-line");
    return row != 0 && s->ColoursAt(1, row).bg == 7;
  })) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForMenu(*s);
  QuitFromMenu(*s);
}

// ---- Files that go away or cannot be read ----

TEST_F(FaultsTest, GameDirectoryRemovedWhileItsFileListIsShown) {
  auto s = Start();
  WaitForMenu(*s);
  s->SendKeys("I");
  WaitForText(*s, "PLAYER.DAT");
  fs::remove_all(game_);
  // A file chosen from the list that is no longer there: no viewer, and the list cannot come
  // back in a directory that is gone, which is said (a long path loses its start).
  s->SendKeys("LOGNOW.TXT\r");
  WaitForText(*s, "/game: no such directory. Press a key!");
  EXPECT_EQ(s->RowText(24).rfind("File: ", 0), std::string::npos) << s->ScreenText();
  s->SendKey(VTERM_KEY_ENTER);
  WaitForMenu(*s);
  // The entries that need the game's files now say so too.
  const std::string gone = "/game: no such directory. J sets the path. Press a key!";
  for (const char* entry : {"B", "E"}) {
    s->SendKeys(entry);
    WaitForText(*s, gone);
    s->SendKey(VTERM_KEY_ENTER);
    WaitForMenu(*s);
  }
  QuitFromMenu(*s);
  ExpectRestored(*s);
}

TEST_F(FaultsTest, MailFileRemovedWhileItIsViewed) {
  auto s = Start();
  WaitForMenu(*s);
  s->SendKeys("B");
  WaitForText(*s, "Press F3 to exit!");
  s->SendKey(VTERM_KEY_ENTER);
  WaitForViewer(*s, "Mail-of-Seth");
  fs::remove(game_ / "MAIL0.DAT");
  // The viewer keeps what it read; back in the list the same player has no mail now.
  s->SendKey(VTERM_KEY_PAGEDOWN);
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForText(*s, "Press F3 to exit!");
  s->SendKey(VTERM_KEY_ENTER);
  WaitForText(*s, " Player has no mail, press a key! ");
  EXPECT_EQ(s->FindRow("Mail-of-Seth"), 0) << s->ScreenText();
  s->SendKey(VTERM_KEY_ESCAPE);
  WaitForText(*s, "Press F3 to exit!");
  s->SendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
  QuitFromMenu(*s);
  ExpectRestored(*s);
}

TEST_F(FaultsTest, DirectoryWhereATextFileShouldBeIsRefused) {
  // No one can read a directory as a file, root included.
  fs::remove(game_ / "LOGNOW.TXT");
  fs::create_directories(game_ / "LOGNOW.TXT");
  auto s = Start();
  WaitForMenu(*s);
  s->SendKeys("E");
  WaitForText(*s, "LOGNOW.TXT: is a directory. Press a key!");
  s->SendKey(VTERM_KEY_ENTER);
  WaitForMenu(*s);
  QuitFromMenu(*s);
  ExpectRestored(*s);
}

// Names the sysop types in the any-file list that are directories once ended the program
// with "Runtime error 5": each is entered as a listed directory is, and the program goes on.
TEST_F(FaultsTest, TypedDirectoriesAreEnteredAndThePipeRingsTheBell) {
  fs::create_directories(game_ / "NEWS");
  Write(game_ / "NEWS" / "OLD.TXT", "Old-news\r\n");
  ASSERT_EQ(mkfifo((game_ / "PIPE.TXT").c_str(), 0600), 0);
  auto s = Start();
  WaitForMenu(*s);
  s->SendKeys("I");
  WaitForText(*s, "PLAYER.DAT");
  const std::string game = " " + game_.string() + " ";
  struct Step {
    const char* typed;
    std::string top;    // the directory in the list's top frame afterwards
    const char* shows;  // and a name the list shows
  };
  const Step steps[] = {
      {".", game, "PLAYER.DAT"},  {"NEWS\\", " " + (game_ / "NEWS").string() + " ", "OLD.TXT"},
      {"..", game, "PLAYER.DAT"}, {"PIPE.TXT", game, "PLAYER.DAT"},
      {"/", " / ", "bin"},        {"..", " / ", "bin"},
  };
  for (const Step& step : steps) {
    // The name first, then Enter once the entry shows it: the list before and after may look
    // the same.
    s->SendKeys(step.typed);
    WaitFor(
        *s, [&] { return s->FindRow(std::string("\u2551 ") + step.typed) != 0; },
        std::string("the entry holding ") + step.typed);
    s->SendKey(VTERM_KEY_ENTER);
    WaitFor(
        *s,
        [&] {
          return s->FindRow("Enter filename") == 0 && s->FindRow(step.top) == 4 &&
                 s->FindRow(step.shows) != 0;
        },
        std::string("the list after ") + step.typed);
    if (std::string_view(step.typed) == "PIPE.TXT") {
      EXPECT_NE(s->RawOutput().find('\a'), std::string::npos) << "no bell for the pipe";
    }
  }
  s->SendKey(VTERM_KEY_ESCAPE);
  QuitFromMenu(*s);
  EXPECT_EQ(s->RawOutput().find("Runtime error"), std::string::npos);
  ExpectRestored(*s);
}

// A board last saved by a Unix tool: its lines show one a row, not as a staircase, and a
// post keeps them.
TEST_F(FaultsTest, ABoardWithLfLineEndsShowsItsLinesAndAPostKeepsThem) {
  Write(game_ / "DARKBAR.TXT", "  `2Old One\n  `0First-post\n  `2Old Two\n  `0Second-post\n");
  auto s = Start();
  WaitForMenu(*s);
  s->SendKeys("D");
  WaitForViewer(*s, "Second-post");
  EXPECT_EQ(s->RowText(3).rfind("  Old One", 0), 0u) << s->ScreenText();
  EXPECT_EQ(s->RowText(6).rfind("  Second-post", 0), 0u) << s->ScreenText();
  s->SendKeys("a");
  WaitForText(*s, "Select the person the mail is from!");
  s->SendKeys("G");  // Seth Able
  WaitForText(*s, "Enter whatever you have to say below:");
  s->SendKeys("Third-post\r");
  WaitForViewer(*s, "Third-post");
  s->SendKey(VTERM_KEY_ESCAPE);
  QuitFromMenu(*s);
  EXPECT_EQ(Read(game_ / "DARKBAR.TXT"),
            "  `2Old Two\r\n  `0Second-post\r\n  `2Seth Able\r\n  `0Third-post\r\n");
}

TEST_F(FaultsTest, FileWithoutReadPermissionIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file without permissions all the same";
  fs::permissions(game_ / "LOGNOW.TXT", fs::perms::none);
  auto s = Start();
  WaitForMenu(*s);
  s->SendKeys("E");
  WaitForText(*s, "LOGNOW.TXT: permission denied. Press a key!");
  s->SendKey(VTERM_KEY_ENTER);
  WaitForMenu(*s);
  QuitFromMenu(*s);
  ExpectRestored(*s);
}

}  // namespace
}  // namespace inkpeek::testing
