#pragma once
// A file as the viewer holds it while the game may be writing to it: read in pieces with a
// look at the keyboard between them, and read on or read again when it has changed on disk.
// A small file is held whole; of a big one only a sparse index of its lines is kept and its
// lines are read from the file a group at a time, so a log of gigabytes costs a few megabytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"

namespace inkpeek::viewer {

class FollowedFile {
 public:
  // Asked between two pieces of a read with how far the read has got and how far it goes, in
  // bytes of the file; false stops the read.
  using Between = std::function<bool(std::uint64_t done, std::uint64_t total)>;

  // Bytes read between two calls of Between.
  static constexpr std::size_t kPiece = std::size_t{1} << 20;
  // A file up to this size is held whole.
  static constexpr std::size_t kHeldWholeUpTo = std::size_t{1} << 20;

  FollowedFile(std::string_view name, std::size_t maxLine) : name_(name), maxLine_(maxLine) {}

  // Reads the file; false when `between` stopped the read. A small file that a writer is in
  // the middle of is read again (a few times at most) so that what is held is one version of
  // it; a big one is looked through for its lines in small pieces, its first kOpenLook bytes
  // here and the rest with IndexPiece or FinishIndex. Read errors throw host::IoError as the
  // other readers do.
  bool Open(const Between& between);

  // Bytes of a big file looked through by Open, and by each IndexPiece after it.
  static constexpr std::uint64_t kOpenLook = std::uint64_t{256} << 10;
  static constexpr std::uint64_t kIndexPiece = std::uint64_t{256} << 10;
  // A big file is still being looked through: its lines so far are there.
  bool Indexing() const { return held_->indexing; }
  // Looks through the next piece of it.
  void IndexPiece();
  // Looks through the rest of it; false when `between` stopped it (it can go on later).
  bool FinishIndex(const Between& between);

  enum class Change {
    kNone,      // the file is as it was read
    kGrown,     // more was read at its end: the lines held before are kept, the last one may
                // have grown
    kReplaced,  // it was rewritten or replaced and has been read anew
    kRemoved,   // there is no file of that name any more
    kStopped,   // `between` stopped the read; what is held is as before or only grown
  };
  // Looks at what the name stands for (one stat when nothing has changed) and reads what has
  // changed: on from the end when the file has only grown, else the whole file. Nothing while
  // a big file is still being looked through.
  Change Follow(const Between& between);

  std::size_t LineCount() const;
  // The place of line `i` in the file (i < LineCount()).
  host::LineSpan PlaceOf(std::size_t i) const;
  // Line `i` (from 0). Valid until the next call. A big file read here that is found to be no
  // longer the version indexed gives the lines of the one read (each line whole from one read)
  // and is read anew by the next Follow.
  std::string_view Line(std::size_t i) const;

  // A small file: the text held (its bytes and its lines' places). Only when HeldWhole().
  bool HeldWhole() const { return held_->sparse == nullptr; }
  const host::TextLines& Text() const { return held_->text.Text(); }
  // Bytes of memory the index and the groups read take (big files).
  std::size_t MemoryBytes() const;

 private:
  // Lines of one group of a big file, as read once.
  struct Group {
    host::SparseLineIndex::Group where;
    std::uint64_t base = 0;  // where `bytes` start in the file
    std::string bytes;
    std::vector<host::LineSpan> lines;  // places counted from base
    bool stale = false;                 // read from another version than the one indexed
    std::uint64_t used = 0;             // when last used, for the choice of one to read over
  };
  struct Held {
    std::unique_ptr<host::FileReader> reader;
    host::TextLineIndex text;                       // a small file
    std::unique_ptr<host::SparseLineIndex> sparse;  // a big one
    std::string tail;                               // big: the last bytes looked through
    host::FileStamp stamp;       // of the version read, or one that matches nothing: look again
    bool indexing = false;       // big: not yet looked through to its end
    host::FileStamp lookedFrom;  // big: the file as the look-through began
  };
  enum class Look { kEnd, kMore, kStopped };

  std::unique_ptr<Held> ReadWhole(const Between& between);
  std::unique_ptr<Held> LookThrough(const Between& between, std::uint64_t upTo);
  static bool ReadOn(Held& held, std::uint64_t offset, std::uint64_t total, const Between& between);
  // Looks on from where the look-through has got: to the end of the file, or `upTo` bytes.
  Look LookOn(Held& held, std::uint64_t total, const Between& between, std::uint64_t upTo);
  static void LookedToTheEnd(Held& held);
  static bool Unchanged(const Held& held);
  const Group& GroupOf(std::size_t line) const;

  std::string name_;
  std::size_t maxLine_;
  std::unique_ptr<Held> held_;
  // Groups of a big file read lately: a page and its neighbours, and a search's next group.
  static constexpr std::size_t kGroupsKept = 2;
  mutable std::array<Group, kGroupsKept> groups_;
  mutable std::uint64_t uses_ = 0;
  // A group read did not match the index: the file changed and is read anew at the next look.
  mutable bool stale_ = false;
  mutable std::string empty_;
  std::string piece_;  // the buffer of the look-through
};

}  // namespace inkpeek::viewer
