#pragma once
// What the terminfo database says a terminal type's mode strings are, and whether a program's
// output undid every mode it set.
#include <string>
#include <string_view>

namespace inkpeek::testing {

// The string capability `cap` of terminal type `term`, without padding; empty when the type
// lacks it or is unknown.
std::string TerminfoOf(const std::string& term, const char* cap);

// The modes `output` sets and leaves set at its end (alternate screen, keypad, meta key, hidden
// cursor, bracketed paste), by capability name, for a terminal of type `term`; empty when each was
// set back.
std::string ModesLeftSet(std::string_view output, const std::string& term);

}  // namespace inkpeek::testing
