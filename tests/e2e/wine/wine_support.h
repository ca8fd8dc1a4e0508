#pragma once
// What the Windows program's end-to-end tests share: inkpeek.exe started under Wine, in a
// pseudo-terminal (a console) or with its output redirected (no console), on a scratch copy
// of the demo game, and the POSIX program run beside it on the same input.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "e2e/pty_support.h"

namespace inkpeek::testing {

// Wine starts slowly the first time a test program runs after the others: generous waits.
inline constexpr int kWineStartMs = 60000;

// A path of this machine as Windows sees it: on drive Z:, with Windows' own separator.
inline std::string Dos(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return "Z:" + path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> WineEnv() {
  return {std::string("WINEPREFIX=") + INKPEEK_WINEPREFIX, "WINEDEBUG=-all",
          "WINEDLLOVERRIDES=mscoree,mshtml="};
}

// inkpeek.exe with `args` in a console: Wine's, on a pseudo-terminal.
inline std::unique_ptr<PtySession> StartWineConsole(const std::vector<std::string>& args,
                                                    const std::string& workDir) {
  PtyOptions options;
  options.argv = {INKPEEK_WINE64, INKPEEK_WINE_EXE};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.workDir = workDir;
  options.env = WineEnv();
  return std::make_unique<PtySession>(options);
}

struct Ran {
  int exitCode = -1;  // -1: did not end normally
  std::string out;
  std::string err;
};

// Runs `argv` in `workDir` with no console: standard input from /dev/null, standard output to
// a file, or to a pipe when `outToPipe`, standard error to a file. No shell: every argument
// reaches the program as it is.
inline Ran RunRedirected(const std::vector<std::string>& argv, const std::string& workDir,
                         bool outToPipe = false) {
  Ran ran;
  const std::string outPath = workDir + "/.stdout";
  const std::string errPath = workDir + "/.stderr";
  int pipeFds[2] = {-1, -1};
  if (outToPipe && pipe(pipeFds) != 0) return ran;
  const pid_t pid = fork();
  if (pid < 0) return ran;
  if (pid == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    for (const std::string& entry : WineEnv()) {
      const std::size_t eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    const int in = open("/dev/null", O_RDONLY);
    const int out =
        outToPipe ? pipeFds[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (outToPipe) close(pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (outToPipe) {
    close(pipeFds[1]);
    char buf[4096];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) ran.out.append(buf, n);
    close(pipeFds[0]);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ran.exitCode = WEXITSTATUS(status);
  if (!outToPipe) ran.out = ReadBytes(outPath);
  ran.err = ReadBytes(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return ran;
}

// inkpeek.exe with `args` and no console.
inline Ran RunWine(std::vector<std::string> args, const std::string& workDir,
                   bool outToPipe = false) {
  args.insert(args.begin(), {INKPEEK_WINE64, INKPEEK_WINE_EXE});
  return RunRedirected(args, workDir, outToPipe);
}

// The POSIX program with `args`, for what the Windows one must write byte for byte.
inline Ran RunPosix(std::vector<std::string> args, const std::string& workDir) {
  args.insert(args.begin(), INKPEEK_BINARY);
  return RunRedirected(args, workDir);
}

}  // namespace inkpeek::testing
