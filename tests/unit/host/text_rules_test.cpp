#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "host/text_lines.h"
#include "support/text_lines_support.h"

// What the host does with names and bytes alone, the same on every host: DOS masks, the DOS
// text rules, a board read again, a path as the host shows it.
namespace {

using namespace inkpeek::host;

TEST(WildcardMatchTest, DosMasks) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "PLAYER.DAT", true},
      {"*.*", "README", true},
      {"*.*", ".hidden", true},
      {"*.*", "a.b.c", true},
      {"*", "anything.at.all", true},
      {"MAIL*.DAT", "MAIL0.DAT", true},
      {"MAIL*.DAT", "mail12.dat", true},
      {"MAIL*.DAT", "MAIL.DAT", true},
      {"MAIL*.DAT", "MAIL0.DAT.BAK", false},
      {"MAIL*.DAT", "XMAIL0.DAT", false},
      {"MAIL*.*", "MAIL7", true},
      {"MAIL?.DAT", "MAIL3.DAT", true},
      {"MAIL?.DAT", "MAIL33.DAT", false},
      {"MAIL?.DAT", "MAIL.DAT", false},
      {"*.TXT", "garden.txt", true},
      {"*.TXT", "garden.txt2", false},
      {"*.TXT", "TXT", false},
      {"?", "", false},
      {"", "", true},
      {"", "a", false},
      {"*a*b*c", "xxaxxbxxbxxc", true},
      {"*a*b*c", "xxaxxbxxbxxd", false},
      {"a*", "A", true},
      {"**.DAT", "X.DAT", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
  }
}

TEST(WildcardMatchTest, NoBacktrackingBlowUp) {
  // A naive recursive matcher takes exponential time here; this one answers at once.
  std::string mask(30, '*');
  mask += "b";
  std::string name(5000, 'a');
  EXPECT_FALSE(WildcardMatch(mask, name));
  EXPECT_TRUE(WildcardMatch(mask, name + "b"));
}

TEST(SplitTextLinesTest, DosTextRules) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string data;
    std::size_t maxLine;
    Lines lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"one\r\ntwo\r\n", 10, {"one", "two"}},
      {"one\r\ntwo", 10, {"one", "two"}},  // last line without an end
      {"one\rtwo\r", 10, {"one", "two"}},  // CR alone ends a line
      {"a\nb\r\nc", 10, {"a", "b", "c"}},  // a lone LF ends a line too
      {"one\ntwo\n", 10, {"one", "two"}},  // as a Unix tool saves it
      {"\n\n", 10, {"", ""}},
      {"a\r\n\nb", 10, {"a", "", "b"}},  // CR LF is one line end, the LF after it another
      {"a\n\rb", 10, {"a", "", "b"}},    // LF CR is two
      {"a\r\x1A\nb", 10, {"a"}},         // Ctrl-Z between CR and LF
      {"a\r\n\r\n", 10, {"a", ""}},      // CR LF CR LF: one empty line
      {"\r\n\r\n", 10, {"", ""}},
      {"a\r\r\nb", 10, {"a", "", "b"}},
      {"ab\x1A"
       "cd\r\nef",
       10,
       {"ab"}},  // Ctrl-Z mid-line ends the text
      {"ab\r\n\x1A"
       "cd\r\n",
       10,
       {"ab"}},  // Ctrl-Z at a line start
      {"\x1A", 10, {}},
      {"abcdefgh\r\nij", 3, {"abc", "ij"}},  // long line cut, rest skipped
      {"abcdefgh\nij", 3, {"abc", "ij"}},
      {"abcdefgh", 3, {"abc"}},
      {"abc\r\n", 3, {"abc"}},
      {std::string("a\0b\r\n", 5), 10, {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitTextLines(c.data, c.maxLine), c.lines) << testing::PrintToString(c.data);
  }
}

// The line ends are found eight bytes at a time: each kind of end at every place in a word,
// and a CR LF split between two words, must end one line.
TEST(SplitTextLinesTest, LineEndsAtEveryPlaceInAWord) {
  for (const std::string end : {"\r\n", "\r", "\n"}) {
    for (std::size_t at = 0; at <= 17; ++at) {
      const std::string first(at, 'a');
      const std::string last(at, 'c');
      const std::string text = first + end + "b" + end + last;
      std::vector<std::string> expected{first, "b"};
      if (!last.empty()) expected.push_back(last);
      SCOPED_TRACE(testing::PrintToString(text));
      EXPECT_EQ(SplitTextLines(text, 100), expected);
      std::vector<std::string> indexed;
      const TextLines index = IndexTextLines(text, 100);
      for (std::size_t i = 0; i < index.size(); ++i) indexed.emplace_back(index[i]);
      EXPECT_EQ(indexed, expected);
    }
  }
}

using inkpeek::testing::LinesOf;

TEST(TextLinesTest, IndexGivesTheLinesOfSplitTextLines) {
  const std::string longLine(300, 'x');
  struct Case {
    std::string data;
    std::size_t maxLine;
  };
  const Case cases[] = {
      {"", 10},
      {"one\r\ntwo\r\n", 10},
      {"one\r\ntwo", 10},
      {"one\rtwo\r", 10},
      {"a\nb\r\nc\n", 10},
      {"a\r\n\nb\r\n\r\n", 10},
      {"\r\n\r\n\r", 10},
      {"ab\x1A"
       "cd\r\nef",
       10},
      {"ab\r\n\x1A"
       "cd\r\n",
       10},
      {"\x1A\r\n", 10},
      {"abcdefgh\r\nij\r\nklmnop", 3},
      {longLine + "\r\n" + longLine + "\n" + longLine, 100},
      {"abc\r\nabcd\r\nab", 0},
      {std::string("a\0b\r\n\0", 6), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.data) + " cut at " + std::to_string(c.maxLine));
    const TextLines text = IndexTextLines(c.data, c.maxLine);
    EXPECT_EQ(text.data, c.data);
    EXPECT_EQ(LinesOf(text), SplitTextLines(c.data, c.maxLine));
    for (std::size_t i = 0; i < text.size(); ++i) EXPECT_LE(text.spans[i].second, c.maxLine);
  }
}

// Bytes that come in pieces give, after each piece, the lines of the text so far: wherever a
// piece ends (inside a CR LF, right after a CR, inside a long line, at a Ctrl-Z).
TEST(TextLinesTest, IndexBuiltPieceByPieceMatchesTheWholeText) {
  const std::string longLine(40, 'x');
  const std::string texts[] = {
      "one\r\ntwo\r\nthree",
      "a\r\r\n\nb\r",
      "\r\n\r\n\r\n",
      longLine + "\r\n" + longLine + "y\n" + longLine,
      "ab\r\ncd\x1A"
      "ef\r\ngh",
      "\x1A\r\nafter",
      std::string("n\0ul\r\n\0", 7),
      // Long enough for the sixteen-at-a-time compare, ends in every position of a block.
      "0123456789abcde\r0123456789abcdef\r\n0123456789abcd\r\n\r0123456789abcdef0\r",
  };
  for (const std::string& text : texts) {
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
      SCOPED_TRACE(testing::PrintToString(text) + " in pieces of " + std::to_string(piece));
      TextLineIndex index(30);
      for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string_view part = std::string_view(text).substr(at, piece);
        ASSERT_EQ(index.Append(part), part.size());
        const std::string sofar = text.substr(0, at + part.size());
        ASSERT_EQ(LinesOf(index.Text()), SplitTextLines(sofar, 30)) << "after " << sofar.size();
        ASSERT_EQ(index.Text().data, sofar);
      }
    }
    // Room that is not all used: only what is committed is text.
    TextLineIndex index(30);
    std::span<char> room = index.Room(text.size() + 100);
    std::copy(text.begin(), text.end(), room.begin());
    index.Commit(text.size());
    EXPECT_EQ(index.Text().data, text);
    EXPECT_EQ(LinesOf(index.Text()), SplitTextLines(text, 30));
  }
}

TEST(ReadAgainTest, OnlyWholeLinesAfterTheKnownTextAreAdded) {
  struct Case {
    const char* known;
    const char* now;
    ReadAgain result;
    const char* added;
  };
  const Case cases[] = {
      {"a\r\n", "a\r\n", ReadAgain::kSame, ""},
      {"a\r\n", "a\r\nb\r\nc\r\n", ReadAgain::kLinesAdded, "b\r\nc\r\n"},
      // A line still being written is left for the next read.
      {"a\r\n", "a\r\nb\r\nc", ReadAgain::kLinesAdded, "b\r\n"},
      {"a\r\n", "a\r\nb", ReadAgain::kSame, ""},
      // Shorter, different, or known text without a line end at its end: a rewrite.
      {"a\r\nb\r\n", "a\r\n", ReadAgain::kChanged, ""},
      {"a\r\n", "x\r\nb\r\n", ReadAgain::kChanged, ""},
      {"a", "ab\r\n", ReadAgain::kChanged, ""},
      {"", "a\r\n", ReadAgain::kChanged, ""},
  };
  for (const Case& c : cases) {
    std::string_view added;
    EXPECT_EQ(CompareReadAgain(c.known, c.now, added), c.result) << c.known << " / " << c.now;
    EXPECT_EQ(added, c.added) << c.known << " / " << c.now;
  }
}

TEST(ShownPathTest, BothSeparatorsShowAsTheHosts) {
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(ShownPath("\\TMP\\G1/MAIL0.DAT"), sep + "TMP" + sep + "G1" + sep + "MAIL0.DAT");
  EXPECT_EQ(ShownPath("C:\\LORD"), "C:" + sep + "LORD");
  EXPECT_EQ(ShownPath("PLAIN.TXT"), "PLAIN.TXT");
}

}  // namespace
