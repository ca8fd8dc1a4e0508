#pragma once
// Names from the host (files, directories, whole paths) as the screen's code page 437 cells,
// and names typed on the screen as the host may hold them. The host's bytes stay what is
// opened; these are only for what is shown and for finding a typed name.
#include <optional>
#include <string>
#include <string_view>

namespace inkpeek {

// The stand-in for a character that code page 437 lacks.
inline constexpr char kNameStandIn = '?';

// `name` as cells, one component (between '/' and '\') at a time: a component that is valid
// UTF-8 shows its characters, each the code page 437 letter when there is one (an accent
// written as a combining mark after its letter included) and else one stand-in; any other
// component shows one glyph per byte, as its bytes read in code page 437. ASCII is itself.
std::string ShownName(std::string_view name);

// The UTF-8 form of a name typed in code page 437, for a host whose names are UTF-8; nothing
// when the name is ASCII, which reads the same either way.
std::optional<std::string> Utf8OfTyped(std::string_view typed);

}  // namespace inkpeek
