#include "host/text_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace inkpeek::host {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kCr = 13;
constexpr char kLf = 10;

// Calls `found(at)` for each byte of data[from, to) that can end a line (a CR or an LF), in
// order. Sixteen bytes are compared at once where the processor can: a search call per line was
// most of the time of opening a 5 MB log.
template <typename Found>
void ForEachLineEnd(const char* data, std::size_t from, std::size_t to, Found found) {
  std::size_t i = from;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  for (; i + 16 <= to; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
    while (ends != 0) {
      found(i + static_cast<std::size_t>(std::countr_zero(ends)));
      ends &= ends - 1;
    }
  }
#endif
  for (; i < to; ++i)
    if (data[i] == kCr || data[i] == kLf) found(i);
}

}  // namespace

void TextLineIndex::Reserve(std::size_t bytes) {
  text_.data.reserve(std::min(bytes, kMaxIndexedText));
}

std::span<char> TextLineIndex::Room(std::size_t bytes) {
  // Everything up to scanned_ is committed text.
  const std::size_t held = scanned_;
  bytes = std::min(bytes, kMaxIndexedText - held);
  text_.data.resize(held + bytes);
  return std::span<char>(text_.data.data() + held, bytes);
}

void TextLineIndex::Commit(std::size_t bytes) {
  const std::size_t held = scanned_;
  text_.data.resize(std::min(held + bytes, text_.data.size()));
  Scan(text_.data.data() + held, text_.data.size() - held);
}

std::size_t TextLineIndex::Append(std::string_view bytes) {
  const std::span<char> room = Room(bytes.size());
  std::copy_n(bytes.data(), room.size(), room.data());
  Commit(room.size());
  return room.size();
}

// The text rules, kept here only: Ctrl-Z ends the text; a line ends at CR LF, at CR and at a
// lone LF; a line keeps its first `maxLine` bytes; a last line without an end is still a line.
bool LineScanner::Scan(const char* bytes, std::size_t size, std::vector<LineSpan>& lines) {
  const std::uint64_t base = scanned_;
  scanned_ += size;
  if (ended_ || size == 0) return false;
  // Places are counted in the whole text; `at` reads a byte of this piece by its place.
  const auto at = [bytes, base](std::uint64_t place) { return bytes[place - base]; };
  std::uint64_t end = base + size;
  if (const void* z = std::memchr(bytes, kCtrlZ, size)) {
    end = base + static_cast<std::uint64_t>(static_cast<const char*>(z) - bytes);
    ended_ = true;
  }
  // The open last line is measured again with what has come.
  const bool reopened = open_;
  open_ = false;
  const auto addLine = [&](std::uint64_t from, std::uint64_t to) {
    lines.push_back({from, std::min<std::uint64_t>(to - from, maxLine_)});
  };
  std::uint64_t from = base;
  if (afterCr_ && from < end) {
    if (at(from) == kLf) lineStart_ = ++from;
    afterCr_ = false;
  }
  ForEachLineEnd(bytes, static_cast<std::size_t>(from - base), static_cast<std::size_t>(end - base),
                 [&](std::size_t offset) {
                   const std::uint64_t lineEnd = base + offset;
                   // The LF of a CR LF, which the CR's line end took in already.
                   if (lineEnd < lineStart_) return;
                   addLine(lineStart_, lineEnd);
                   lineStart_ = lineEnd + 1;
                   if (at(lineEnd) == kCr && lineStart_ < end && at(lineStart_) == kLf)
                     ++lineStart_;
                 });
  // A CR as the last byte so far: an LF that comes next is part of its line end.
  afterCr_ = !ended_ && end > base && lineStart_ == end && at(end - 1) == kCr;
  if (lineStart_ < end) {
    addLine(lineStart_, end);
    open_ = !ended_;
  }
  return reopened;
}

void TextLineIndex::Scan(const char* bytes, std::size_t size) {
  scanned_ += size;
  found_.clear();
  auto& spans = text_.spans;
  if (scanner_.Scan(bytes, size, found_)) spans.pop_back();
  for (const LineSpan& line : found_)
    spans.emplace_back(static_cast<std::uint32_t>(line.from),
                       static_cast<std::uint32_t>(line.length));
}

void LineSplitter::Feed(std::string_view piece, const Each& each) {
  const std::uint64_t base = scanner_.Scanned();
  found_.clear();
  // A line open at the end of the last piece comes again first, measured anew.
  if (scanner_.Scan(piece.data(), piece.size(), found_)) pending_ = false;
  for (std::size_t i = 0; i < found_.size(); ++i) {
    const LineSpan line = found_[i];
    // Its kept bytes: those before this piece were kept at the last Feed.
    std::string_view kept;
    if (line.from < base) {
      const std::size_t before = static_cast<std::size_t>(base - line.from);
      open_.resize(std::min(open_.size(), static_cast<std::size_t>(line.length)));
      if (line.length > before) {
        open_.append(piece.substr(0, static_cast<std::size_t>(line.length) - before));
      }
      kept = open_;
    } else {
      kept = piece.substr(static_cast<std::size_t>(line.from - base),
                          static_cast<std::size_t>(line.length));
    }
    if (i + 1 == found_.size() && scanner_.OpenLine()) {
      if (kept.data() != open_.data()) open_.assign(kept);
      pending_ = true;
      return;
    }
    each(kept);
  }
}

void LineSplitter::Finish(const Each& each) {
  if (pending_) each(open_);
  pending_ = false;
}

void SparseLineIndex::Scan(std::string_view bytes) {
  found_.clear();
  if (scanner_.Scan(bytes.data(), bytes.size(), found_)) {
    // The open last line comes again: its mark, if it had one, is made again.
    --lines_;
    if (!marks_.empty() && marks_.back().line == lines_) marks_.pop_back();
  }
  for (const LineSpan& line : found_) {
    if (lines_ % kLinesPerMark == 0 || line.from - marks_.back().offset >= kBytesPerMark)
      marks_.push_back({lines_, line.from});
    ++lines_;
    last_ = line;
  }
}

SparseLineIndex::Group SparseLineIndex::GroupOf(std::uint64_t line) const {
  // The last mark at or before the line.
  const auto next = std::upper_bound(marks_.begin(), marks_.end(), line,
                                     [](std::uint64_t n, const Mark& m) { return n < m.line; });
  const Mark& mark = *(next - 1);
  Group group;
  group.firstLine = mark.line;
  group.from = mark.offset;
  const std::uint64_t bound = mark.offset + kBytesPerMark + maxLine_;
  if (next == marks_.end()) {
    group.lines = lines_ - mark.line;
    group.to = std::min(Bytes(), bound);
  } else {
    group.lines = next->line - mark.line;
    group.to = std::min(next->offset, bound);
  }
  return group;
}

std::vector<std::string> SplitTextLines(std::string_view data, std::size_t maxLine) {
  TextLineIndex index(maxLine);
  index.Append(data);
  const TextLines& text = index.Text();
  std::vector<std::string> lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) lines.emplace_back(text[i]);
  return lines;
}

TextLines IndexTextLines(std::string data, std::size_t maxLine) {
  // Offsets and lengths then fit in 32 bits.
  if (data.size() > kMaxIndexedText) data.resize(kMaxIndexedText);
  TextLineIndex index(maxLine);
  index.text_.data = std::move(data);
  index.Scan(index.text_.data.data(), index.text_.data.size());
  return std::move(index).Take();
}

ReadAgain CompareReadAgain(std::string_view known, std::string_view now, std::string_view& added) {
  if (now == known) return ReadAgain::kSame;
  const bool appendable = !known.empty() && known.back() == '\n';
  if (!appendable || now.size() <= known.size() || now.compare(0, known.size(), known) != 0) {
    return ReadAgain::kChanged;
  }
  const std::string_view extra = now.substr(known.size());
  const std::size_t lastEnd = extra.rfind('\n');
  if (lastEnd == std::string_view::npos) return ReadAgain::kSame;
  added = extra.substr(0, lastEnd + 1);
  return ReadAgain::kLinesAdded;
}

}  // namespace inkpeek::host
