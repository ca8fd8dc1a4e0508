#pragma once
// A file as the viewer holds it while the game may be writing to it: read in pieces with a
// look at the keyboard between them, and read on or read again when it has changed on disk.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/files.h"

namespace inkpeek::viewer {

class FollowedFile {
 public:
  // Asked between two pieces of a read with how far the read has got and how far it goes, in
  // bytes of the file; false stops the read.
  using Between = std::function<bool(std::uint64_t done, std::uint64_t total)>;

  // Bytes read between two calls of Between.
  static constexpr std::size_t kPiece = std::size_t{1} << 20;

  FollowedFile(std::string_view name, std::size_t maxLine) : name_(name), maxLine_(maxLine) {}

  // Reads the whole file; false when `between` stopped the read. A file that a writer is in the
  // middle of is read again (a few times at most) so that what is held is one version of it.
  // A big file is only looked through for its lines here, in small pieces, so that its count and
  // its first page are there at once; its bytes are taken in afterwards with LoadPiece. Read
  // errors throw host::IoError as the other readers do.
  bool Open(const Between& between);

  // The bytes of a big file are still being taken in.
  bool Loading() const;
  // Takes in the next piece of them. Once all are in, a file that changed since it was looked
  // through is looked at again by the next Follow.
  void LoadPiece();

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
  // a big file is still loading.
  Change Follow(const Between& between);

  // The lines' places; their bytes are in Text().data once loading is done.
  const host::TextLines& Text() const { return held_->text.Text(); }
  // Line `i` (from 0): as held, or read from the file while it is still loading. Valid until
  // the next call.
  std::string_view Line(std::size_t i) const;

 private:
  struct Held {
    std::unique_ptr<host::FileReader> reader;
    host::TextLineIndex text;
    host::FileStamp stamp;  // of the version read, or one that matches nothing: look again
    bool shrunk = false;    // shorter when its bytes were taken in than when looked through
  };

  std::unique_ptr<Held> ReadWhole(const Between& between);
  std::unique_ptr<Held> LookThrough(const Between& between);
  static bool ReadOn(Held& held, std::uint64_t offset, std::uint64_t total, const Between& between);
  static bool Unchanged(const Held& held);

  std::string name_;
  std::size_t maxLine_;
  std::unique_ptr<Held> held_;
  mutable std::string line_;  // a line read from the file while loading
};

}  // namespace inkpeek::viewer
