#pragma once
// Input/output errors that end the program: main catches IoError, restores the terminal,
// prints "Runtime error N" on standard error and exits with N.

namespace inkpeek::host {

enum IoErrorCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
};

// The DOS codes a program start can fail with besides those above.
enum StartErrorCodes : int {
  kNotEnoughMemory = 8,
  kBadProgramFormat = 11,
};

struct IoError {
  int code;
};

// The error in words, for the commands run from the shell.
inline const char* IoErrorReason(int code) {
  switch (code) {
    case kFileNotFound:
      return "no such file";
    case kPathNotFound:
      return "no such directory";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "permission denied";
    case kDiskReadError:
      return "read error";
    case kDiskWriteError:
      return "write error";
    default:
      return "input/output error";
  }
}

}  // namespace inkpeek::host
