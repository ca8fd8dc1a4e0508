#pragma once
// The text-file rules on bytes already read: where lines end, how long they may be.
#include <cstddef>
#include <cstdint>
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

  // A text too big to wait for: its next bytes (as many as fit below kMaxIndexedText) are
  // looked at for their lines but not kept, so that a small buffer can take them in turn. Its
  // bytes are kept afterwards with FillRoom and Fill, again from the first; the text's lines
  // are whole once all are filled.
  void IndexOnly(std::string_view bytes);
  // Room for up to `bytes` more bytes of the text taken so far, and how many were written.
  std::span<char> FillRoom(std::size_t bytes);
  void Fill(std::size_t bytes);
  std::size_t FilledBytes() const { return text_.data.size(); }
  bool Filled() const { return FilledBytes() == Bytes(); }
  // Room for `lines` lines in all.
  void ReserveLines(std::size_t lines) { text_.spans.reserve(lines); }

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
  std::size_t scanned_ = 0;    // bytes looked at for line ends
  std::size_t lineStart_ = 0;  // where the line after the last ended one starts
  bool open_ = false;          // the last span is a line whose end has not come yet
  bool afterCr_ = false;       // the last byte looked at is a CR: an LF next belongs to it
  bool ended_ = false;         // a Ctrl-Z has come: nothing after it is text
  std::size_t fillFrom_ = 0;   // where the room of FillRoom starts
};

// A file read again against what was known of it: the same bytes (or those and part of a line
// still being written), the same bytes and whole lines after them (`added` is set to those),
// or anything else. Only known text that ends with a line end can be told apart from a file
// half rewritten, so only such text can have lines added.
enum class ReadAgain { kSame, kLinesAdded, kChanged };
ReadAgain CompareReadAgain(std::string_view known, std::string_view now, std::string_view& added);

}  // namespace inkpeek::host
