#pragma once
// Input/output errors with their DOS numbers, and the one way the sysop is told of them: the
// command line prints it on standard error, the screens show it in a message box.
#include <string>
#include <string_view>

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

// The error in words.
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

// A failure on `file` in the sysop's words: "GAME/BAR.TXT: permission denied".
inline std::string SayIoError(std::string_view file, int code) {
  return std::string(file) + ": " + IoErrorReason(code);
}

}  // namespace inkpeek::host
