/*
 * Runs a body as a user that file modes stop and brings its text back. As root it forks: the child
 * gives up root, runs the body and writes the report into a pipe, which the parent empties before
 * it collects the exit status. Status 3 means the change of user failed, 4 that the report could
 * not be written.
 */
#include "support/unprivileged.h"

#ifdef _WIN32

namespace inkpeek::testing {

unsigned UnprivilegedUid() {
  return 0;
}

std::optional<std::string> AsUnprivileged(const std::function<std::string()>&, std::string& why) {
  why = "file modes are a POSIX matter";
  return std::nullopt;
}

}  // namespace inkpeek::testing

#else

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace inkpeek::testing {
namespace {

constexpr uid_t kNobody = 65534;

std::string Run(const std::function<std::string()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return std::string("exception: ") + e.what();
  } catch (...) {
    return "exception: unknown";
  }
}

}  // namespace

unsigned UnprivilegedUid() {
  return geteuid() == 0 ? kNobody : geteuid();
}

std::optional<std::string> AsUnprivileged(const std::function<std::string()>& body,
                                          std::string& why) {
  if (geteuid() != 0) return Run(body);
  int fds[2];
  if (pipe(fds) != 0) {
    why = "no pipe to the child";
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    why = "no child process";
    return std::nullopt;
  }
  if (child == 0) {
    close(fds[0]);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
    const std::string report = Run(body);
    std::size_t done = 0;
    while (done < report.size()) {
      const ssize_t n = write(fds[1], report.data() + done, report.size() - done);
      if (n <= 0) _exit(4);
      done += static_cast<std::size_t>(n);
    }
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(0);
  }
  // With this end still open in the parent, the read loop would never see the end of the pipe.
  // Reading comes before waitpid because a report larger than the pipe holds blocks the child
  // until it is read.
  close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    report.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return "the child was lost";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    why = "root could not become user 65534 here";
    return std::nullopt;
  }
  // A child that crashed gives a report no test expects.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return report + " [the child ended with status " + std::to_string(status) + "]";
  return report;
}

}  // namespace inkpeek::testing

#endif
