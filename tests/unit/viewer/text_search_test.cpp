/*
 * Runs a table of lines and search texts through LineSearch and compares the places it finds with
 * the expected ones. A row builds one search from its text, then asks it about the line.
 */
#include "viewer/text_search.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace inkpeek::viewer {
namespace {

using Places = std::vector<std::pair<std::size_t, std::size_t>>;

// The end is one past the last character: eight letters starting at 18 give {18, 26}.
Places PlacesOf(const LineSearch& search, std::string_view line) {
  Places out;
  for (const render::ShownRange& r : search.Places(line)) out.emplace_back(r.begin, r.end);
  return out;
}

// The text looked for is found as the line shows, whatever bytes either holds.
TEST(LineSearchTest, FindsTheTextAsTheLineShowsIt) {
  std::string hostile;
  // A backtick in the line would be read as the start of a colour code, so an x takes its place
  // and the 255 bytes show as 255 characters.
  for (int b = 1; b < 256; ++b) hostile += static_cast<char>(b == '`' ? 'x' : b);
  ASSERT_EQ(hostile.size(), 255u);
  struct Case {
    const char* name;
    std::string line;
    std::string text;
    Places places;  // in shown characters
  };
  // Codes take no room in the count: "`2Mo`3ss`4foot" is 14 bytes, yet its match is {0, 8}.
  const Case cases[] = {
      {"plain", "Ashe flirted with Mossfoot", "mossfoot", {{18, 26}}},
      {"any case of the letters", "MOSSFOOT and mossfoot", "MossFoot", {{0, 8}, {13, 21}}},
      {"inside colour codes", "`2Mo`3ss`4foot won", "mossfoot", {{0, 8}}},
      {"codes are not text", "`2Mossfoot", "2moss", {}},
      {"a backtick looked for is a character", "a``b", "`", {}},
      {"a doubled backtick shows its code character", "a``2b", "2b", {{1, 3}}},
      {"not found", "Ashe flirted", "seth", {}},
      {"longer than the line", "abc", "abcd", {}},
      {"places do not overlap", "aaaa", "aa", {{0, 2}, {2, 4}}},
      {"letters past ASCII keep their case", "\x80\x87", "\x87", {{1, 2}}},
      {"control characters are characters",
       "a\x07"
       "b\x1b[2Jc",
       "\x1b[2j",
       {{3, 7}}},
      {"every byte, as text", "<" + hostile + ">", hostile, {{1, 256}}},
      {"far past the window's edge", std::string(300, 'a') + "`2needle", "needle", {{300, 306}}},
      {"every byte, in a text of 255", hostile, hostile, {{0, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineSearch search(c.text);
    EXPECT_EQ(PlacesOf(search, c.line), c.places);
    // The yes-or-no answer has to agree with the list of places, empty list included.
    EXPECT_EQ(search.Matches(c.line), !c.places.empty());
  }
  EXPECT_TRUE(LineSearch("").Empty());
  EXPECT_FALSE(LineSearch("").Matches("anything"));
}

}  // namespace
}  // namespace inkpeek::viewer
