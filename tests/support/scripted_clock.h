#pragma once
// A host clock that never sleeps: a pause moves it on, and what a test has set for a moment up
// to then is done first, as if another program had done it meanwhile.
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "host/clock.h"

namespace inkpeek::testing {

class ScriptedClock final : public host::Clock {
 public:
  std::int64_t Microseconds() override { return now; }
  void Pause(std::int64_t microseconds) override {
    now += microseconds;
    ++pauses;
    while (next_ < due_.size() && due_[next_].at <= now) due_[next_++].act();
  }
  // The machine's wall clock when the clock was made, moved on as the clock is: files written
  // now are as old as the pauses since have made them.
  std::int64_t WallNanoseconds() override { return wallAtStart_ + now * 1000; }
  // Does `act` at the first pause that reaches `atUs`; moments are given in order.
  void At(std::int64_t atUs, std::function<void()> act) {
    due_.push_back(Due{atUs, std::move(act)});
  }

  std::int64_t now = 0;  // microseconds
  int pauses = 0;

 private:
  struct Due {
    std::int64_t at;
    std::function<void()> act;
  };
  std::int64_t wallAtStart_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  std::vector<Due> due_;
  std::size_t next_ = 0;
};

}  // namespace inkpeek::testing
