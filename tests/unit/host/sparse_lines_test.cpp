// The sparse index of a big text's lines: every line found again from its group's bytes alone,
// the same lines as the text rules give, whatever the lines' lengths and however the bytes came.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/text_lines.h"

namespace inkpeek::host {
namespace {

constexpr std::size_t kMaxLine = 100;

// Line `i` as found from its group: the group's bytes scanned as a text of their own.
std::string LineFromGroup(const SparseLineIndex& index, std::string_view text, std::uint64_t i) {
  const SparseLineIndex::Group group = index.GroupOf(i);
  EXPECT_LE(group.firstLine, i);
  EXPECT_LT(i, group.firstLine + group.lines);
  EXPECT_LE(group.to - group.from, SparseLineIndex::kBytesPerMark + kMaxLine) << "line " << i;
  const std::string_view bytes = text.substr(group.from, group.to - group.from);
  LineScanner scanner(kMaxLine);
  std::vector<LineSpan> lines;
  scanner.Scan(bytes.data(), bytes.size(), lines);
  EXPECT_EQ(lines.size(), group.lines) << "line " << i;
  if (i - group.firstLine >= lines.size()) return "<missing>";
  const LineSpan span = lines[i - group.firstLine];
  return std::string(bytes.substr(span.from, span.length));
}

TEST(SparseLineIndexTest, EveryLineIsFoundAgainFromItsGroup) {
  std::string shortLines;
  for (int i = 0; i < 3000; ++i) shortLines += "line " + std::to_string(i) + "\r\n";
  const std::string huge(3 * SparseLineIndex::kBytesPerMark, 'x');
  std::string mixed;
  for (int i = 0; i < 400; ++i) {
    mixed += std::string(static_cast<std::size_t>(i * 37 % 500), 'a' + i % 26);
    mixed += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
    if (i % 50 == 0) mixed += huge + "\r\n";
  }
  const std::string texts[] = {
      shortLines,
      shortLines + "an open last line",
      mixed,
      huge + "\r\n" + huge + "\n" + huge,  // lines far longer than a group's bytes
      huge + "\r\n\r\n\r\n" + shortLines,
      shortLines + "\x1A" + shortLines,  // Ctrl-Z ends the text
      "\r\n\r\n\n\r",
      "",
  };
  for (const std::string& text : texts) {
    const std::vector<std::string> want = SplitTextLines(text, kMaxLine);
    for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}, text.size() + 1}) {
      SCOPED_TRACE(std::to_string(text.size()) + " bytes in pieces of " + std::to_string(piece));
      SparseLineIndex index(kMaxLine);
      for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string_view part = std::string_view(text).substr(at, piece);
        index.Scan(part);
        // What has come so far is counted as the text so far: a last line without its end too.
        if (at % (piece * 97) == 0) {
          ASSERT_EQ(index.size(),
                    SplitTextLines(text.substr(0, at + part.size()), kMaxLine).size());
        }
      }
      ASSERT_EQ(index.size(), want.size());
      EXPECT_EQ(index.Bytes(), text.size());
      for (std::uint64_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(LineFromGroup(index, text, i), want[i]) << "line " << i;
      if (!want.empty()) {
        const LineSpan last = index.Last();
        EXPECT_EQ(text.substr(last.from, last.length), want.back());
      }
      // A few bytes for every hundred lines.
      EXPECT_LE(index.MemoryBytes(), 64 + 2 * sizeof(std::uint64_t) * 2 *
                                              (want.size() / SparseLineIndex::kLinesPerMark +
                                               text.size() / SparseLineIndex::kBytesPerMark + 1));
    }
  }
}

// The lines handed on piece by piece are those of the whole text, wherever the pieces end: in
// a CR LF, in a line longer than what it keeps, at a Ctrl-Z.
TEST(LineSplitterTest, LinesHandedOnAsTheyEndAreTheWholeTextsLines) {
  const std::string longLine(250, 'y');
  const std::string texts[] = {
      "one\r\ntwo\r\nthree",
      "a\r\r\n\nb\r",
      "\r\n\r\n\r\n",
      longLine + "\r\n" + longLine + "z\n" + longLine,
      "ab\r\ncd\x1A"
      "ef\r\ngh",
      std::string("n\0ul\r\n\0", 7),
      "",
  };
  for (const std::string& text : texts) {
    for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
      SCOPED_TRACE(::testing::PrintToString(text) + " in pieces of " + std::to_string(piece));
      LineSplitter splitter(kMaxLine);
      std::vector<std::string> got;
      const LineSplitter::Each keep = [&](std::string_view line) { got.emplace_back(line); };
      for (std::size_t at = 0; at < text.size(); at += piece)
        splitter.Feed(std::string_view(text).substr(at, piece), keep);
      splitter.Finish(keep);
      ASSERT_EQ(got, SplitTextLines(text, kMaxLine));
    }
  }
}

}  // namespace
}  // namespace inkpeek::host
