#include "app/guarded_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/io_error.h"
#include "support/game_fixture.h"
#include "support/scripted_terminal.h"

namespace inkpeek {
namespace {

using testing::ScriptedTerminal;

// Notes how much had been written to the error stream when the terminal was restored: the
// message must come after the terminal is back, or it is lost on the alternate screen.
class WatchedTerminal : public ScriptedTerminal {
 public:
  explicit WatchedTerminal(std::FILE* err) : err_(err) {}
  void Restore() override {
    ScriptedTerminal::Restore();
    std::fflush(err_);
    writtenAtRestore.push_back(std::ftell(err_));
  }
  std::vector<long> writtenAtRestore;

 private:
  std::FILE* err_;
};

// A file of the test's own for the error stream: the Windows C library's tmpfile() makes its
// file in the drive's root under a short name that two test programs at once can both pick.
std::FILE* ErrorFile(const testing::TempDir& dir, const char* name) {
  return std::fopen(dir.PathOf(name).c_str(), "w+b");
}

std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  return out;
}

struct Case {
  const char* name;
  std::function<int()> body;
  int code;
  std::string line;  // what goes to the error stream, empty for nothing
};

TEST(GuardedRunTest, EveryWayOutRestoresTheTerminalBeforeOneLine) {
  const std::vector<Case> cases = {
      {"returns", [] { return 0; }, 0, ""},
      {"IoError", []() -> int { throw host::IoError{101}; }, 101, "Runtime error 101\n"},
      {"end of input", []() -> int { throw InputEnded{143}; }, 143, ""},
      {"out of memory", []() -> int { throw std::bad_alloc(); }, 1, "inkpeek: out of memory\n"},
      {"standard exception", []() -> int { throw std::length_error("basic_string::_M_create"); }, 1,
       "inkpeek: internal error: basic_string::_M_create\n"},
      // A file name in the text must not put control bytes on the terminal.
      {"control bytes in the text",
       []() -> int { throw std::runtime_error("open \x1b]0;owned\x07 failed\nsecond"); }, 1,
       "inkpeek: internal error: open ?]0;owned? failed?second\n"},
      {"anything else", []() -> int { throw 42; }, 1, "inkpeek: internal error\n"},
  };
  const testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* err = ErrorFile(dir, c.name);
    ASSERT_NE(err, nullptr);
    WatchedTerminal terminal(err);
    const int code = GuardedRun(terminal, err, c.body);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(Contents(err), c.line);
    if (c.line.empty() && c.code == 0) {
      // A normal return leaves the restore to the caller (Quit has done it already).
      EXPECT_EQ(terminal.restores, 0);
    } else {
      ASSERT_EQ(terminal.writtenAtRestore.size(), 1u);
      EXPECT_EQ(terminal.writtenAtRestore[0], 0) << "the line came before the terminal was back";
    }
    std::fclose(err);
  }
}

TEST(GuardedRunTest, ALongMessageStaysOneShortLine) {
  const testing::TempDir dir;
  std::FILE* err = ErrorFile(dir, "err");
  ASSERT_NE(err, nullptr);
  WatchedTerminal terminal(err);
  GuardedRun(terminal, err, []() -> int { throw std::runtime_error(std::string(5000, 'x')); });
  const std::string out = Contents(err);
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  EXPECT_LT(out.size(), 300u);
  std::fclose(err);
}

}  // namespace
}  // namespace inkpeek
