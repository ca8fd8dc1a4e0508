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
  // it; a big one is looked through for its lines in small pieces. Read errors throw
  // host::IoError as the other readers do.
  bool Open(const Between& between);

  enum class Change {
    kNone,      // the file is as it was read
    kGrown,     // more was read at its end: the lines held before are kept, the last one may
                // have grown
    kReplaced,  // it was rewritten or replaced and has been read anew
    kRemoved,   // there is no file of that name any more
    kStopped,   // `between` stopped the read; what is held is as before or only grown
  };
  // Looks at what the name stands for (one stat when nothing has changed) and reads what has
  // changed: on from the end when the file has only grown, else the whole file.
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
    std::string bytes;
    std::vector<host::LineSpan> lines;  // places counted from where.from
    std::uint64_t used = 0;             // when last used, for the choice of one to read over
  };
  struct Held {
    std::unique_ptr<host::FileReader> reader;
    host::TextLineIndex text;                       // a small file
    std::unique_ptr<host::SparseLineIndex> sparse;  // a big one
    std::string tail;                               // big: the last bytes looked through
    host::FileStamp stamp;  // of the version read, or one that matches nothing: look again
  };

  std::unique_ptr<Held> ReadWhole(const Between& between);
  std::unique_ptr<Held> LookThrough(const Between& between);
  static bool ReadOn(Held& held, std::uint64_t offset, std::uint64_t total, const Between& between);
  static bool LookOn(Held& held, std::uint64_t offset, std::uint64_t total, const Between& between);
  static bool Unchanged(const Held& held);
  const Group& GroupOf(std::size_t line) const;

  std::string name_;
  std::size_t maxLine_;
  std::unique_ptr<Held> held_;
  // Groups of a big file read lately: a page and its neighbours, and a search's next group.
  static constexpr std::size_t kGroupsKept = 3;
  mutable std::array<Group, kGroupsKept> groups_;
  mutable std::uint64_t uses_ = 0;
  // A group read did not match the index: the file changed and is read anew at the next look.
  mutable bool stale_ = false;
  mutable std::string empty_;
};

}  // namespace inkpeek::viewer
