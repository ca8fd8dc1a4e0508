// inkpeek: the sysop's window into the game's files.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/guarded_run.h"
#include "app/main_menu.h"
#include "app/shell_command.h"
#include "host/files.h"
#ifdef _WIN32
#include "wincon/console_terminal.h"
#include "wincon/shell_stream.h"
#else
#include "tty/tty_terminal.h"
#endif

namespace {

// The one terminal of this host: the Windows console or the POSIX terminal.
std::unique_ptr<inkpeek::Terminal> OpenTerminal(std::string& error) {
#ifdef _WIN32
  return inkpeek::wincon::OpenConsoleTerminal(error);
#else
  return inkpeek::tty::OpenTtyTerminal(error);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  inkpeek::ShellOutcome outcome;
  try {
    inkpeek::ShellIo io;
#ifdef _WIN32
    // The command line as the system holds it (UTF-16), and the console written as it expects.
    (void)argc;
    (void)argv;
    const std::vector<std::string> args = inkpeek::wincon::CommandLineArguments();
    using inkpeek::wincon::ShellStream;
    ShellStream out(ShellStream::Which::kOutput);
    ShellStream err(ShellStream::Which::kError);
    io.out = [&out](std::string_view bytes) { return out.Write(bytes); };
    io.err = [&err](std::string_view line) { err.WriteLine(line); };
    io.outIsCp437 = [&out] { out.SetCp437(); };
#else
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    io.out = [](std::string_view bytes) {
      return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    };
    io.err = [](std::string_view line) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    };
#endif
    io.in = [](std::size_t most) -> std::optional<std::string> {
      std::string bytes(most, '\0');
      const std::size_t got = std::fread(bytes.data(), 1, most, stdin);
      if (std::ferror(stdin)) return std::nullopt;
      bytes.resize(got);
      return bytes;
    };
    io.outIsTerminal = inkpeek::host::StandardOutputIsTerminal();
    io.noColour = std::getenv("NO_COLOR");
    io.term = std::getenv("TERM");
    outcome = inkpeek::RunShellCommand(args, io);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "inkpeek: out of memory\n");
    return 1;
  } catch (...) {
    std::fprintf(stderr, "inkpeek: internal error\n");
    return 1;
  }
  if (!outcome.runScreen) {
    // What is still buffered may fail too (a full disk behind a redirection).
    if (std::fflush(stdout) != 0 && outcome.exitCode == 0) {
      std::fprintf(stderr, "inkpeek: standard output: write error\n");
      return 1;
    }
    return outcome.exitCode;
  }

  std::unique_ptr<inkpeek::Terminal> terminal;
  try {
    std::string error;
    terminal = OpenTerminal(error);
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
    return inkpeek::RunProgram(*app, outcome.startGame);
  });
  terminal->Restore();
  return code;
}
