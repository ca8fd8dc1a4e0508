#pragma once
// Sets or unsets an environment variable for a test and puts the old value back afterwards.
#include <cstdlib>
#include <optional>
#include <string>

namespace inkpeek::testing {

// Sets the variable, or removes it when `value` is unset, as this host does (Windows has no
// empty variable: an empty value removes it there, which the program reads the same way).
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

class ScopedEnv {
 public:
  // `value` unset: the variable is removed for the time of the test.
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    SetEnvironment(name_, value);
  }
  ~ScopedEnv() { SetEnvironment(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace inkpeek::testing
