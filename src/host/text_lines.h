#pragma once
// The text-file rules on bytes already read: where lines end, how long they may be.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inkpeek::host {

// Splits text into lines: a line ends at CR LF, at CR and at LF (files saved by Unix tools end
// their lines with LF alone), Ctrl-Z ends the text, a line longer than `maxLine` keeps its first
// `maxLine` bytes and the rest of that line is skipped, a last line without an end is still a
// line.
std::vector<std::string> SplitTextLines(std::string_view data, std::size_t maxLine);

// The lines of a text held as the text's bytes once plus where each line lies in them (offset
// and length), for texts too big to copy line by line. Same lines as SplitTextLines.
struct TextLines {
  std::string data;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;

  std::size_t size() const { return spans.size(); }
  std::string_view operator[](std::size_t i) const {
    return std::string_view(data.data() + spans[i].first, spans[i].second);
  }
};

// The most bytes a TextLines holds: its offsets and lengths are 32 bits.
inline constexpr std::size_t kMaxIndexedText = 0xFFFFFFFFu;

// Indexes `data` by the rules of SplitTextLines. A text of 4 GiB or more keeps its first
// 4 GiB less one byte, so that offsets and lengths fit in 32 bits.
TextLines IndexTextLines(std::string data, std::size_t maxLine);

// Where one line of a text lies: its first byte and how many of its bytes it keeps.
struct LineSpan {
  std::uint64_t from = 0;
  std::uint64_t length = 0;
  bool operator==(const LineSpan&) const = default;
};

// The text rules applied to bytes that come in pieces, each byte looked at once: the lines are
// given by their places in the whole text, which starts at `base`.
class LineScanner {
 public:
  explicit LineScanner(std::size_t maxLine, std::uint64_t base = 0)
      : maxLine_(maxLine), scanned_(base), lineStart_(base) {}

  // Looks at the text's next `size` bytes and appends to `lines` the lines they end or begin.
  // The last line given may be open (its end has not come yet): the next Scan then gives it
  // again first, measured with what came, and returns true, for the caller to drop the old one.
  bool Scan(const char* bytes, std::size_t size, std::vector<LineSpan>& lines);
  // Where the next byte goes in the text (base and the bytes looked at, those after a Ctrl-Z
  // too).
  std::uint64_t Scanned() const { return scanned_; }
  // The last line given has not ended yet.
  bool OpenLine() const { return open_; }

 private:
  std::size_t maxLine_;
  std::uint64_t scanned_;
  std::uint64_t lineStart_;  // where the line after the last ended one starts
  bool open_ = false;        // the last line given has not ended yet
  bool afterCr_ = false;     // the last byte looked at is a CR: an LF next belongs to it
  bool ended_ = false;       // a Ctrl-Z has come: nothing after it is text
};

// The lines of a text that comes in pieces, each handed on once it has ended (the last at
// Finish), with no more of the text held than a piece and the kept part of a line still open:
// a text of any size is written out line by line.
class LineSplitter {
 public:
  using Each = std::function<void(std::string_view line)>;
  explicit LineSplitter(std::size_t maxLine) : scanner_(maxLine) {}
  void Feed(std::string_view piece, const Each& each);
  void Finish(const Each& each);

 private:
  LineScanner scanner_;
  std::vector<LineSpan> found_;
  std::string open_;  // the kept bytes of the open last line
  bool pending_ = false;
};

// The lines of a text too big to hold: their number, and where only some of them start (every
// kLinesPerMark-th line, and the first to start kBytesPerMark or more after the last such mark),
// so that a few bytes a hundred lines are kept. A line between two marks is found by reading
// the bytes of its group (GroupOf) and scanning them again: by the marks' rule they are at most
// kBytesPerMark plus one line's kept bytes, however long the lines are.
class SparseLineIndex {
 public:
  static constexpr std::uint64_t kLinesPerMark = 1024;
  static constexpr std::uint64_t kBytesPerMark = 64 * 1024;

  explicit SparseLineIndex(std::size_t maxLine) : maxLine_(maxLine), scanner_(maxLine) {}

  // Looks at the text's next bytes.
  void Scan(std::string_view bytes);
  std::uint64_t Bytes() const { return scanner_.Scanned(); }
  std::uint64_t size() const { return lines_; }
  // The last line's place (size() > 0).
  LineSpan Last() const { return last_; }

  // The lines from one mark to the next: the first one's number, how many, and the bytes that
  // hold all of them as kept ([from, to), scanned from `from` as a text of its own).
  struct Group {
    std::uint64_t firstLine = 0;
    std::uint64_t lines = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool operator==(const Group&) const = default;
  };
  // The group of line `line` (< size()).
  Group GroupOf(std::uint64_t line) const;
  std::size_t MemoryBytes() const { return marks_.size() * sizeof(Mark); }

 private:
  struct Mark {
    std::uint64_t line;
    std::uint64_t offset;
  };
  std::size_t maxLine_;
  LineScanner scanner_;
  // In blocks that are never moved: a vector's growth would copy them all, and hold the old
  // copy and the new at once.
  std::deque<Mark> marks_;
  std::vector<LineSpan> found_;  // the lines of one Scan, kept for its buffer
  std::uint64_t lines_ = 0;
  LineSpan last_;
};

// A TextLines built as the text's bytes come in, piece by piece, with the lines of
// SplitTextLines on what has come so far: each byte is looked at once, and a last line
// without its end is taken up again when more bytes come. A big file is read this way in
// pieces with keys looked at in between, and a file that grows is read on from where it was.
// Bytes past kMaxIndexedText are not taken.
class TextLineIndex {
 public:
  explicit TextLineIndex(std::size_t maxLine) : maxLine_(maxLine) {}

  // Room for `bytes` bytes of text in all, so that the text is not moved as it comes in.
  void Reserve(std::size_t bytes);
  // Room for up to `bytes` more bytes at the end of the text (less near kMaxIndexedText): write
  // the bytes there, then Commit as many as were written. Room not committed is dropped.
  std::span<char> Room(std::size_t bytes);
  void Commit(std::size_t bytes);
  // Room, a copy and Commit; returns how many bytes were taken.
  std::size_t Append(std::string_view bytes);

  const TextLines& Text() const { return text_; }
  TextLines Take() && { return std::move(text_); }
  // Bytes taken so far (also those after a Ctrl-Z, which end no line).
  std::size_t Bytes() const { return scanned_; }
  bool Full() const { return Bytes() >= kMaxIndexedText; }

 private:
  friend TextLines IndexTextLines(std::string data, std::size_t maxLine);
  // Looks at the `size` bytes at `bytes`, the text's next ones, for line ends.
  void Scan(const char* bytes, std::size_t size);

  TextLines text_;
  std::size_t maxLine_;
  std::size_t scanned_ = 0;  // bytes looked at for line ends
  LineScanner scanner_{maxLine_};
  std::vector<LineSpan> found_;  // the lines of one Scan, kept for its buffer
};

// A file read again against what was known of it: the same bytes (or those and part of a line
// still being written), the same bytes and whole lines after them (`added` is set to those),
// or anything else. Only known text that ends with a line end can be told apart from a file
// half rewritten, so only such text can have lines added.
enum class ReadAgain { kSame, kLinesAdded, kChanged };
ReadAgain CompareReadAgain(std::string_view known, std::string_view now, std::string_view& added);

}  // namespace inkpeek::host
