/*
 * Looks up mode strings by switching the global cur_term to the requested type and back, then
 * compares where each set and reset string last occurs in the output.
 */
#include "e2e/terminfo_support.h"

#include <unistd.h>

#include "tty/tty_output.h"

// Last: the terminfo header defines a macro for the long name of every capability.
#include <term.h>

namespace inkpeek::testing {

std::string TerminfoOf(const std::string& term, const char* cap) {
  int status = 0;
  TERMINAL* before = cur_term;
  // Given a status pointer, setupterm returns an error for an unknown type instead of ending the
  // process.
  if (setupterm(term.c_str(), STDOUT_FILENO, &status) != 0) return {};
  std::string value = tty::TerminfoString(cap);
  // Must follow the copy into value, since this frees the entry's strings.
  del_curterm(cur_term);
  set_curterm(before);
  return value;
}

std::string ModesLeftSet(std::string_view output, const std::string& term) {
  struct Pair {
    const char* set;
    const char* reset;
  };
  static constexpr Pair kPairs[] = {
      {"smcup", "rmcup"}, {"smkx", "rmkx"}, {"smm", "rmm"}, {"civis", "cnorm"}, {"BE", "BD"}};
  std::string left;
  for (const Pair& p : kPairs) {
    const std::string set = TerminfoOf(term, p.set);
    const std::string reset = TerminfoOf(term, p.reset);
    if (set.empty()) continue;
    const std::size_t lastSet = output.rfind(set);
    if (lastSet == std::string_view::npos) continue;
    const std::size_t lastReset = reset.empty() ? std::string_view::npos : output.rfind(reset);
    // With set at 0 and 90 and reset at 50, the mode counts as left set.
    if (lastReset == std::string_view::npos || lastReset < lastSet) {
      if (!left.empty()) left += ' ';
      left += p.set;
    }
  }
  return left;
}

}  // namespace inkpeek::testing
