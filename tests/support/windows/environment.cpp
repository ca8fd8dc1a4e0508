/*
 * Sets one variable in this process's environment, a missing value removing it.
 */
#include <cstdlib>

#include "support/scoped_env.h"

namespace inkpeek::testing {

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  _putenv_s(name.c_str(), value ? value->c_str() : "");
}

}  // namespace inkpeek::testing
