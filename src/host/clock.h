#pragma once
// Time as the file code waits on it: a steady clock and a pause, given by the caller so that a
// test can let time pass without waiting for it.
#include <cstdint>

namespace inkpeek::host {

class Clock {
 public:
  virtual ~Clock() = default;
  // A steady clock in microseconds.
  virtual std::int64_t Microseconds() = 0;
  // Lets at least `microseconds` pass.
  virtual void Pause(std::int64_t microseconds) = 0;
  // The wall clock files are stamped by, in nanoseconds since 1970: how old a file is.
  virtual std::int64_t WallNanoseconds() = 0;
};

// The machine's own clock: real time, real sleeps.
Clock& SystemClock();

}  // namespace inkpeek::host
