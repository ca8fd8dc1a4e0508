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

struct IoError {
  int code;
};

}  // namespace inkpeek::host
