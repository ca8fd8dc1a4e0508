#include "viewer/followed_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace inkpeek::viewer {
namespace {

// A file up to this size is read a second time, byte for byte the same, before it is taken:
// a writer in the middle of it shows. Of a bigger one only the stamp and the end are compared.
constexpr std::size_t kCompareWholeUpTo = std::size_t{1} << 20;
constexpr std::size_t kCompareTail = 4096;
// A big file is looked through for its lines in pieces of this size, one buffer for them all.
constexpr std::size_t kLookPiece = std::size_t{64} << 10;
static_assert(FollowedFile::kHeldWholeUpTo <= kCompareWholeUpTo,
              "a file held whole is compared whole");
// Reads of a file that keeps changing under them before the last one is taken as it is.
constexpr int kReadAttempts = 5;
// A stamp time no file has: what was read is looked at again at the next Follow.
constexpr std::int64_t kLookAgain = std::numeric_limits<std::int64_t>::min();
// A file written to this shortly before it was read may have been written to again within the
// same tick of the file system's clock, which its stamp would not show.
constexpr std::int64_t kRecentNs = 100'000'000;

// The stamp to hold for a version read, whose stamp was `stamp` right after the read.
host::FileStamp HeldStamp(host::FileStamp stamp, bool lookAgain) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  if (lookAgain || stamp.mtimeNs > now - kRecentNs) stamp.mtimeNs = kLookAgain;
  return stamp;
}

// The size a stamp gives, as a count of bytes (a missing file's is none).
std::uint64_t BytesOf(const host::FileStamp& stamp) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(stamp.size, 0));
}

// `piece`, the text's next bytes, goes on the end of the last bytes kept of it.
void KeepTail(std::string& tail, std::string_view piece) {
  if (piece.size() >= kCompareTail) {
    tail.assign(piece.substr(piece.size() - kCompareTail));
    return;
  }
  tail.append(piece);
  if (tail.size() > kCompareTail) tail.erase(0, tail.size() - kCompareTail);
}

}  // namespace

bool FollowedFile::ReadOn(Held& held, std::uint64_t offset, std::uint64_t total,
                          const Between& between) {
  for (;;) {
    if (held.text.Full()) return true;
    // Up to the size expected and one byte past it, which finds the end without moving the
    // text to a bigger buffer; a file that grew past it is read on a piece at a time.
    const std::size_t want =
        offset <= total
            ? static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, total - offset + 1))
            : kPiece;
    const std::span<char> room = held.text.Room(want);
    const std::size_t got = held.reader->ReadAt(offset, room.data(), room.size());
    held.text.Commit(got);
    offset += got;
    if (got < room.size()) return true;
    if (!between(offset, std::max(total, offset))) return false;
  }
}

FollowedFile::Look FollowedFile::LookOn(Held& held, std::uint64_t total, const Between& between,
                                        std::uint64_t upTo) {
  piece_.resize(kLookPiece);
  std::uint64_t offset = held.sparse->Bytes();
  const std::uint64_t stop = upTo > UINT64_MAX - offset ? UINT64_MAX : offset + upTo;
  for (;;) {
    const std::size_t got = held.reader->ReadAt(offset, piece_.data(), piece_.size());
    const std::string_view bytes(piece_.data(), got);
    held.sparse->Scan(bytes);
    KeepTail(held.tail, bytes);
    offset += got;
    if (got < piece_.size()) return Look::kEnd;
    if (!between(offset, std::max(total, offset))) return Look::kStopped;
    if (offset >= stop) return Look::kMore;
  }
}

// The stamp of the version looked through, now that its end has been reached.
void FollowedFile::LookedToTheEnd(Held& held) {
  const host::FileStamp after = held.reader->Stamp();
  // Written to while it was looked through: the next look makes sure of what came.
  held.stamp = HeldStamp(after, !(after == held.lookedFrom));
  held.indexing = false;
}

// The file still holds what was read of it: the whole of a small file, the end of a big one.
bool FollowedFile::Unchanged(const Held& held) {
  std::string_view known;
  std::uint64_t from = 0;
  if (held.sparse) {
    known = held.tail;
    from = held.sparse->Bytes() - held.tail.size();
  } else {
    const std::string& data = held.text.Text().data;
    from = data.size() <= kCompareWholeUpTo ? 0 : data.size() - kCompareTail;
    known = std::string_view(data).substr(static_cast<std::size_t>(from));
  }
  std::string again(known.size(), '\0');
  const std::size_t got = held.reader->ReadAt(from, again.data(), again.size());
  return got == again.size() && again == known;
}

std::unique_ptr<FollowedFile::Held> FollowedFile::ReadWhole(const Between& between) {
  for (int attempt = 1;; ++attempt) {
    auto held = std::make_unique<Held>(Held{std::make_unique<host::FileReader>(name_),
                                            host::TextLineIndex(maxLine_),
                                            {},
                                            {},
                                            {},
                                            false,
                                            {}});
    const host::FileStamp before = held->reader->Stamp();
    held->text.Reserve(static_cast<std::size_t>(BytesOf(before)) + 1);
    if (!ReadOn(*held, 0, BytesOf(before), between)) {
      return nullptr;
    }
    const host::FileStamp after = held->reader->Stamp();
    const bool stillThere = Unchanged(*held);
    if (stillThere && after == before) {
      held->stamp = HeldStamp(after, false);
      return held;
    }
    // Grown while it was read: what was read is still there, and the next look reads on. A
    // file that never held still is taken as last read, to be looked at again next time.
    if ((stillThere && after.size > before.size) || attempt == kReadAttempts) {
      held->stamp = HeldStamp(after, true);
      return held;
    }
  }
}

std::unique_ptr<FollowedFile::Held> FollowedFile::LookThrough(const Between& between,
                                                              std::uint64_t upTo) {
  auto held = std::make_unique<Held>(Held{std::make_unique<host::FileReader>(name_),
                                          host::TextLineIndex(maxLine_),
                                          std::make_unique<host::SparseLineIndex>(maxLine_),
                                          {},
                                          {},
                                          true,
                                          {}});
  held->lookedFrom = held->reader->Stamp();
  switch (LookOn(*held, BytesOf(held->lookedFrom), between, upTo)) {
    case Look::kStopped:
      return nullptr;
    case Look::kEnd:
      LookedToTheEnd(*held);
      break;
    case Look::kMore:
      break;
  }
  return held;
}

void FollowedFile::IndexPiece() {
  Held& held = *held_;
  if (!held.indexing) return;
  const Between goOn = [](std::uint64_t, std::uint64_t) { return true; };
  if (LookOn(held, BytesOf(held.lookedFrom), goOn, kIndexPiece) == Look::kEnd) LookedToTheEnd(held);
}

bool FollowedFile::FinishIndex(const Between& between) {
  Held& held = *held_;
  if (!held.indexing) return true;
  if (LookOn(held, BytesOf(held.lookedFrom), between, UINT64_MAX) == Look::kStopped) return false;
  LookedToTheEnd(held);
  return true;
}

bool FollowedFile::Open(const Between& between) {
  const host::FileStamp now = host::StampOf(name_);
  std::unique_ptr<Held> held = now.exists && static_cast<std::uint64_t>(now.size) > kHeldWholeUpTo
                                   ? LookThrough(between, kOpenLook)
                                   : ReadWhole(between);
  if (!held) return false;
  held_ = std::move(held);
  stale_ = false;
  for (Group& group : groups_) group = Group{};
  return true;
}

std::size_t FollowedFile::LineCount() const {
  return held_->sparse ? static_cast<std::size_t>(held_->sparse->size())
                       : held_->text.Text().size();
}

host::LineSpan FollowedFile::PlaceOf(std::size_t i) const {
  if (!held_->sparse) {
    const auto [offset, length] = held_->text.Text().spans[i];
    return {offset, length};
  }
  if (i + 1 == held_->sparse->size()) return held_->sparse->Last();
  const Group& group = GroupOf(i);
  host::LineSpan span = group.lines[i - group.where.firstLine];
  span.from += group.base;
  return span;
}

const FollowedFile::Group& FollowedFile::GroupOf(std::size_t line) const {
  const host::SparseLineIndex::Group where = held_->sparse->GroupOf(line);
  Group* reuse = &groups_[0];
  for (Group& group : groups_) {
    if (group.where == where && !group.stale) {
      group.used = ++uses_;
      return group;
    }
    if (group.used < reuse->used) reuse = &group;
  }
  // One read for the whole group: each of its lines is from one version of the file. The byte
  // before it comes too, which ends the line before in the version indexed.
  Group& group = *reuse;
  group.where = where;
  group.used = ++uses_;
  const std::uint64_t lead = where.from > 0 ? 1 : 0;
  group.base = where.from - lead;
  group.bytes.resize(static_cast<std::size_t>(where.to - group.base));
  const std::size_t got = held_->reader->ReadAt(group.base, group.bytes.data(), group.bytes.size());
  const bool whole = got == group.bytes.size();
  group.bytes.resize(got);
  group.lines.clear();
  host::LineScanner scanner(maxLine_, lead);
  if (got > lead) scanner.Scan(group.bytes.data() + lead, got - lead, group.lines);
  const auto lineEnd = [&](std::size_t at) {
    return group.bytes[at] == '\r' || group.bytes[at] == '\n';
  };
  // The group's bytes end where the next group starts, right after a line end, unless they are
  // the last bytes looked through or only the start of a long line.
  const bool endsAtMark = where.to < held_->sparse->Bytes() &&
                          where.to < where.from + host::SparseLineIndex::kBytesPerMark + maxLine_;
  group.stale = !whole || group.lines.size() != where.lines || (lead != 0 && !lineEnd(0)) ||
                (endsAtMark && !lineEnd(group.bytes.size() - 1));
  if (group.stale) {
    // Not the lines indexed: the file is no longer the version looked through, and is read
    // anew at the next look; until then its lines are those read, or none.
    stale_ = true;
    if (!whole || (lead != 0 && !lineEnd(0))) group.lines.clear();
    group.lines.resize(static_cast<std::size_t>(where.lines));
    group.used = 0;
  }
  return group;
}

std::string_view FollowedFile::Line(std::size_t i) const {
  if (!held_->sparse) return held_->text.Text()[i];
  const Group& group = GroupOf(i);
  const host::LineSpan span = group.lines[i - group.where.firstLine];
  if (span.from + span.length > group.bytes.size()) return empty_;
  return std::string_view(group.bytes)
      .substr(static_cast<std::size_t>(span.from), static_cast<std::size_t>(span.length));
}

std::size_t FollowedFile::MemoryBytes() const {
  std::size_t bytes = held_->text.Text().data.capacity() +
                      held_->text.Text().spans.capacity() * sizeof(held_->text.Text().spans[0]);
  if (held_->sparse) bytes += held_->sparse->MemoryBytes();
  for (const Group& group : groups_)
    bytes += group.bytes.capacity() + group.lines.capacity() * sizeof(host::LineSpan);
  return bytes;
}

FollowedFile::Change FollowedFile::Follow(const Between& between) {
  Held& held = *held_;
  // Until it has been looked through, the file is compared with nothing.
  if (held.indexing) return Change::kNone;
  const host::FileStamp now = held.reader->StampOfPath();
  if (!stale_ && now == held.stamp) return Change::kNone;
  if (!now.exists && !host::FileExists(name_)) return Change::kRemoved;
  const std::uint64_t bytes = held.sparse ? held.sparse->Bytes() : held.text.Bytes();
  const bool sameFile =
      now.exists && now.device == held.stamp.device && now.inode == held.stamp.inode;
  const bool grows = now.size > static_cast<std::int64_t>(kHeldWholeUpTo);
  if (!stale_ && sameFile && now.size >= static_cast<std::int64_t>(bytes) && Unchanged(held) &&
      (held.sparse || !grows)) {
    const host::FileStamp before = held.reader->Stamp();
    const bool read =
        held.sparse
            ? LookOn(held, static_cast<std::uint64_t>(now.size), between, UINT64_MAX) == Look::kEnd
            : ReadOn(held, bytes, static_cast<std::uint64_t>(now.size), between);
    if (!read) return Change::kStopped;
    const host::FileStamp after = held.reader->Stamp();
    // Written to while read: the next look makes sure of what came.
    held.stamp = HeldStamp(after, !(after == before));
    const std::uint64_t nowBytes = held.sparse ? held.sparse->Bytes() : held.text.Bytes();
    return nowBytes > bytes ? Change::kGrown : Change::kNone;
  }
  // A small file grown big is only looked through from now on: its lines so far stay.
  const bool grownBig = !stale_ && !held.sparse && grows && sameFile &&
                        now.size >= static_cast<std::int64_t>(bytes) && Unchanged(held);
  std::unique_ptr<Held> fresh;
  try {
    fresh = grows ? LookThrough(between, UINT64_MAX) : ReadWhole(between);
  } catch (const host::IoError& e) {
    // Gone between the look and the open.
    if (e.code == host::kFileNotFound || e.code == host::kPathNotFound) return Change::kRemoved;
    throw;
  }
  if (!fresh) return Change::kStopped;
  held_ = std::move(fresh);
  stale_ = false;
  for (Group& group : groups_) group = Group{};
  return grownBig ? Change::kGrown : Change::kReplaced;
}

}  // namespace inkpeek::viewer
