// inkpeek: the sysop's window into the game's files.
#include <cstdio>
#include <memory>
#include <string>

#include "app/guarded_run.h"
#include "app/main_menu.h"
#include "tty/tty_terminal.h"

int main() {
  std::unique_ptr<inkpeek::Terminal> terminal;
  try {
    std::string error;
    terminal = inkpeek::tty::OpenTtyTerminal(error);
    if (!terminal) {
      std::fprintf(stderr, "inkpeek: %s\n", error.c_str());
      return 1;
    }
  } catch (...) {
    // Only memory can run out this early; the terminal has not been taken over yet.
    std::fprintf(stderr, "inkpeek: out of memory\n");
    return 1;
  }
  const int code = inkpeek::GuardedRun(*terminal, stderr, [&] {
    auto app = std::make_unique<inkpeek::App>(*terminal);
    return inkpeek::RunProgram(*app);
  });
  terminal->Restore();
  return code;
}
