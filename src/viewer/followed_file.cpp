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
constexpr std::size_t kLookPiece = std::size_t{256} << 10;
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

// The file still holds what was read of it.
bool FollowedFile::Unchanged(const Held& held) {
  const std::string& data = held.text.Text().data;
  const std::size_t size = data.size();
  const std::size_t from = size <= kCompareWholeUpTo ? 0 : size - kCompareTail;
  std::string again(size - from, '\0');
  const std::size_t got = held.reader->ReadAt(from, again.data(), again.size());
  return got == again.size() && std::memcmp(again.data(), data.data() + from, got) == 0;
}

std::unique_ptr<FollowedFile::Held> FollowedFile::ReadWhole(const Between& between) {
  for (int attempt = 1;; ++attempt) {
    auto held = std::unique_ptr<Held>(
        new Held{std::make_unique<host::FileReader>(name_), host::TextLineIndex(maxLine_), {}});
    const host::FileStamp before = held->reader->Stamp();
    held->text.Reserve(static_cast<std::size_t>(std::max<std::int64_t>(before.size, 0)) + 1);
    if (!ReadOn(*held, 0, static_cast<std::uint64_t>(std::max<std::int64_t>(before.size, 0)),
                between)) {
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

std::unique_ptr<FollowedFile::Held> FollowedFile::LookThrough(const Between& between) {
  auto held = std::unique_ptr<Held>(
      new Held{std::make_unique<host::FileReader>(name_), host::TextLineIndex(maxLine_), {}});
  held->stamp = held->reader->Stamp();
  const auto total = static_cast<std::uint64_t>(std::max<std::int64_t>(held->stamp.size, 0));
  std::string piece(kLookPiece, '\0');
  for (std::uint64_t offset = 0; !held->text.Full();) {
    const std::size_t got = held->reader->ReadAt(offset, piece.data(), piece.size());
    held->text.IndexOnly(std::string_view(piece.data(), got));
    // Room for as many lines as the first piece promises, so that the list is not moved.
    if (offset == 0 && got > 0 && total > got)
      held->text.ReserveLines(held->text.Text().size() * (total / got + 1));
    offset += got;
    if (got < piece.size()) break;
    if (!between(offset, std::max(total, offset))) return nullptr;
  }
  held->text.Reserve(held->text.Bytes());
  return held;
}

bool FollowedFile::Open(const Between& between) {
  const host::FileStamp now = host::StampOf(name_);
  std::unique_ptr<Held> held =
      now.exists && static_cast<std::uint64_t>(now.size) > kCompareWholeUpTo ? LookThrough(between)
                                                                             : ReadWhole(between);
  if (!held) return false;
  held_ = std::move(held);
  return true;
}

bool FollowedFile::Loading() const {
  return !held_->shrunk && !held_->text.Filled();
}

void FollowedFile::LoadPiece() {
  Held& held = *held_;
  const std::size_t from = held.text.FilledBytes();
  const std::span<char> room = held.text.FillRoom(kPiece);
  const std::size_t got = held.reader->ReadAt(from, room.data(), room.size());
  held.text.Fill(got);
  if (got < room.size()) held.shrunk = true;
  if (Loading()) return;
  // All in: the stamp is of the file as looked through, unless it changed since.
  const host::FileStamp after = held.reader->Stamp();
  held.stamp = HeldStamp(after, held.shrunk || !(after == held.stamp));
}

std::string_view FollowedFile::Line(std::size_t i) const {
  const auto [offset, length] = held_->text.Text().spans[i];
  const std::string& data = held_->text.Text().data;
  if (std::size_t{offset} + length <= data.size())
    return std::string_view(data).substr(offset, length);
  line_.resize(length);
  const std::size_t got = held_->reader->ReadAt(offset, line_.data(), length);
  return std::string_view(line_.data(), got);
}

FollowedFile::Change FollowedFile::Follow(const Between& between) {
  // Until its bytes are in, the file is compared with nothing: LoadPiece notes a change.
  if (Loading()) return Change::kNone;
  Held& held = *held_;
  const host::FileStamp now = held.reader->StampOfPath();
  if (now == held.stamp) return Change::kNone;
  if (!now.exists && !host::FileExists(name_)) return Change::kRemoved;
  const std::uint64_t bytes = held.text.Bytes();
  const bool sameFile =
      now.exists && now.device == held.stamp.device && now.inode == held.stamp.inode;
  if (sameFile && now.size >= static_cast<std::int64_t>(bytes) && Unchanged(held)) {
    const host::FileStamp before = held.reader->Stamp();
    if (!ReadOn(held, bytes, static_cast<std::uint64_t>(now.size), between))
      return Change::kStopped;
    const host::FileStamp after = held.reader->Stamp();
    // Written to while read: the next look makes sure of what came.
    held.stamp = HeldStamp(after, !(after == before));
    return held.text.Bytes() > bytes ? Change::kGrown : Change::kNone;
  }
  std::unique_ptr<Held> fresh;
  try {
    fresh = ReadWhole(between);
  } catch (const host::IoError& e) {
    // Gone between the look and the open.
    if (e.code == host::kFileNotFound || e.code == host::kPathNotFound) return Change::kRemoved;
    throw;
  }
  if (!fresh) return Change::kStopped;
  held_ = std::move(fresh);
  return Change::kReplaced;
}

}  // namespace inkpeek::viewer
