// Loaded into the program (LD_PRELOAD) to stand in for the game writing a board while a post is
// being written, at exactly the moments that matter:
//   INKPEEK_TEST_APPEND_DURING=<board>: the first fsync (the new board's bytes, before the
//     swap) appends a post of the game to <board>, as the game appends one meanwhile;
//   INKPEEK_TEST_REWRITE_AFTER=<board> and INKPEEK_TEST_REWRITE_WITH=<file>: once a rename has
//     put a new <board> in place, every later opening of <board> for reading finds it rewritten
//     with the bytes of <file> first, as a game that keeps rewriting the board from the copy it
//     read before the post;
//   INKPEEK_TEST_SLOW_SWAP=<board>: every rename that puts a new <board> in place waits 50 ms
//     first, so that two posts made at once are both between their checks and their swaps.
// Plain C calls only: the program links its own C++ runtime.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);

OpenFn RealOpen() {
  static const OpenFn real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  return real;
}

void WriteAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, static_cast<size_t>(size));
    if (n <= 0) return;
    data += n;
    size -= n;
  }
}

bool appended = false;
bool swapped = false;    // a new board is in place
bool rewriting = false;  // inside the stand-in's own writing

// The name ends in the board's last component: the program opens it by its resolved path.
bool IsBoard(const char* path, const char* variable = "INKPEEK_TEST_REWRITE_AFTER") {
  const char* board = getenv(variable);
  if (board == nullptr || path == nullptr) return false;
  const char* name = strrchr(board, '/');
  name = name != nullptr ? name + 1 : board;
  const size_t pathLen = strlen(path);
  const size_t nameLen = strlen(name);
  return pathLen >= nameLen && strcmp(path + pathLen - nameLen, name) == 0 &&
         (pathLen == nameLen || path[pathLen - nameLen - 1] == '/');
}

void RewriteFromOldCopy() {
  const char* board = getenv("INKPEEK_TEST_REWRITE_AFTER");
  const char* with = getenv("INKPEEK_TEST_REWRITE_WITH");
  if (board == nullptr || with == nullptr) return;
  rewriting = true;
  const int in = RealOpen()(with, O_RDONLY | O_CLOEXEC);
  const int out = RealOpen()(board, O_WRONLY | O_TRUNC | O_CLOEXEC);
  char buf[4096];
  ssize_t n;
  while (in >= 0 && out >= 0 && (n = read(in, buf, sizeof buf)) > 0) WriteAll(out, buf, n);
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  rewriting = false;
}

void BeforeOpen(const char* path, int flags) {
  if (swapped && !rewriting && (flags & O_ACCMODE) == O_RDONLY && IsBoard(path)) {
    RewriteFromOldCopy();
  }
}

}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  const char* board = getenv("INKPEEK_TEST_APPEND_DURING");
  if (board != nullptr && !appended) {
    appended = true;
    const int out = RealOpen()(board, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out >= 0) {
      static const char kPost[] = "  `2Seth Able\r\n  `0The game was here\r\n";
      WriteAll(out, kPost, sizeof kPost - 1);
      close(out);
    }
  }
  return real(fd);
}

static void SlowSwap(const char* from, const char* to) {
  constexpr useconds_t kSwapDelayUs = 50000;
  if (IsBoard(to, "INKPEEK_TEST_SLOW_SWAP") || IsBoard(from, "INKPEEK_TEST_SLOW_SWAP")) {
    usleep(kSwapDelayUs);
  }
}

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  SlowSwap(from, to);
  const int result = real(from, to);
  if (result == 0 && IsBoard(to)) swapped = true;
  return result;
}

extern "C" int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0;
  va_end(args);
  BeforeOpen(path, flags);
  return RealOpen()(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0;
  va_end(args);
  BeforeOpen(path, flags);
  return RealOpen()(path, flags, mode);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  static const OpenAtFn real = reinterpret_cast<OpenAtFn>(dlsym(RTLD_NEXT, "openat"));
  va_list args;
  va_start(args, flags);
  const int mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0;
  va_end(args);
  BeforeOpen(path, flags);
  return real(dir, path, flags, mode);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) {
  using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
  static const Renameat2 real = reinterpret_cast<Renameat2>(dlsym(RTLD_NEXT, "renameat2"));
  SlowSwap(from, to);
  const int result = real(fromDir, from, toDir, to, flags);
  // An exchange puts the new board in place too.
  if (result == 0 && (IsBoard(to) || IsBoard(from))) swapped = true;
  return result;
}
