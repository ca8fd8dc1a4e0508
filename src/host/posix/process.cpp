#include "host/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "host/files.h"
#include "host/io_error.h"
#include "host/os.h"

namespace inkpeek::host {
namespace {

int StartErrorCode(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case ENOMEM:
    case EAGAIN:
      return kNotEnoughMemory;
    case ENOEXEC:
      return kBadProgramFormat;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    default:
      return kFileNotFound;
  }
}

bool HasSeparator(const std::string& s) {
  return s.find_first_of("/\\") != std::string::npos;
}

// The paths to try, in order, the way execvp searches PATH. Built before the fork because the
// child may only make async-signal-safe calls. A bare name is never handed to a shell.
std::vector<std::string> Candidates(const std::string& program) {
  if (HasSeparator(program)) {
    std::optional<std::string> resolved = ResolvePath(program);
    return {resolved ? *resolved : program};
  }
  std::string path;
  if (const char* env = std::getenv("PATH")) {
    path = env;
  } else {
    std::size_t n = confstr(_CS_PATH, nullptr, 0);
    if (n > 0) {
      path.resize(n);
      confstr(_CS_PATH, path.data(), n);
      path.resize(n - 1);
    }
  }
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t colon = path.find(':', pos);
    std::string dir =
        path.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    out.push_back(dir.empty() ? program : dir + "/" + program);  // an empty entry is "."
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return out;
}

// The child's side: default signals, nothing blocked, then the program. Only
// async-signal-safe calls from here on.
[[noreturn]] void StartChild(const std::vector<std::string>& candidates, char* const argv[],
                             int errorPipe) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int err = ENOENT;
  bool denied = false;
  for (const std::string& candidate : candidates) {
    execv(candidate.c_str(), argv);
    err = errno;
    if (err == EACCES) {
      denied = true;
    } else if (err != ENOENT && err != ENOTDIR && err != ESTALE && err != ENODEV &&
               err != ETIMEDOUT) {
      break;
    }
  }
  if (denied &&
      (err == ENOENT || err == ENOTDIR || err == ESTALE || err == ENODEV || err == ETIMEDOUT)) {
    err = EACCES;
  }
  ssize_t ignored = write(errorPipe, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// The parent's dispositions while the child runs, put back when this goes out of scope.
class ParentSignals {
 public:
  ParentSignals() {
    Set(SIGINT, SIG_IGN, &oldInt_);
    Set(SIGQUIT, SIG_IGN, &oldQuit_);
    // The terminal's own handler would hand the terminal back and redraw our screen over the
    // child after Ctrl-Z and fg.
    Set(SIGTSTP, SIG_DFL, &oldTstp_);
    // An ignored or reaping SIGCHLD would take the child's status away from us.
    Set(SIGCHLD, SIG_DFL, &oldChld_);
  }
  ParentSignals(const ParentSignals&) = delete;
  ParentSignals& operator=(const ParentSignals&) = delete;
  ~ParentSignals() {
    sigaction(SIGCHLD, &oldChld_, nullptr);
    sigaction(SIGTSTP, &oldTstp_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
  }

 private:
  static void Set(int sig, void (*handler)(int), struct sigaction* old) {
    struct sigaction act {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, old);
  }
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
  struct sigaction oldTstp_ {};
  struct sigaction oldChld_ {};
};

int WaitFor(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, 0);
    if (r == pid) break;
    if (r < 0 && errno == EINTR) continue;
    return 0;  // the status is gone (someone else reaped the child): call it a normal end
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) & 0xFF;
  if (WIFSIGNALED(status)) return 0x100 | (WTERMSIG(status) & 0xFF);
  return 0;
}

}  // namespace

bool ProgramExists(std::string_view name) {
  if (name.empty()) return false;
  for (const std::string& candidate : Candidates(std::string(name))) {
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

std::string_view HostDefaultEditor() {
  // The system's own choice of editor where it has one, else the editor every POSIX system
  // has: a fresh machine runs E without a setting.
  for (const std::string_view name : {"sensible-editor", "editor", "vi"}) {
    if (ProgramExists(name)) return name;
  }
  return "";
}

int os::StartAndWait(const std::vector<std::string>& command) {
  std::vector<std::string> candidates = Candidates(command[0]);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return StartErrorCode(errno);

  ParentSignals parentSignals;
  // No handler of ours may run in the child before it has put the defaults back.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &before);
  pid_t pid = fork();
  if (pid == 0) StartChild(candidates, argv.data(), pipeFds[1]);
  int forkErr = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return StartErrorCode(forkErr);
  }

  int childErr = 0;
  ssize_t got;
  do {
    got = read(pipeFds[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  close(pipeFds[0]);

  int result = WaitFor(pid);
  if (got == static_cast<ssize_t>(sizeof childErr)) return StartErrorCode(childErr);
  return result;
}

}  // namespace inkpeek::host
