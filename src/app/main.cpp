// inkpeek: the sysop's window into the game's files.
#include <cstdio>
#include <memory>
#include <string>

#include "app/main_menu.h"
#include "host/io_error.h"
#include "tty/tty_terminal.h"

int main() {
  std::string error;
  std::unique_ptr<inkpeek::Terminal> terminal = inkpeek::tty::OpenTtyTerminal(error);
  if (!terminal) {
    std::fprintf(stderr, "inkpeek: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  {
    auto app = std::make_unique<inkpeek::App>(*terminal);
    try {
      code = inkpeek::RunProgram(*app);
    } catch (const inkpeek::host::IoError& e) {
      terminal->Restore();
      std::fprintf(stderr, "Runtime error %d\n", e.code);
      return e.code;
    } catch (const inkpeek::InputEnded& e) {
      terminal->Restore();
      return e.exitCode;
    }
  }
  terminal->Restore();
  return code;
}
