#pragma once
// Posting to the game's message boards (DARKBAR.TXT, BAR.TXT, GARDEN.TXT) in the name of one
// of the game's characters or of a name typed in.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"
#include "render/render_state.h"
#include "screen/short_string.h"
#include "ui/kit.h"

namespace inkpeek::game {

inline constexpr std::size_t kBoardLineMax = 110;

// What the screen's fields take: a made-up sender name of up to 30 characters, a message of up
// to 50 characters on the garden and 75 on the tavern boards.
inline constexpr std::size_t kMadeUpNameMax = 30;
std::size_t MessageMax(bool garden);

// The sender text (with its colour code) of the game's character called `name`, as the sender
// menu offers it (the item without its two blanks, ASCII case ignored); nothing for any other
// name.
std::optional<std::string> CharacterSender(std::string_view name);

// One post as it is put together: the sender as written to the board (colour codes
// included), the message typed, and whether the sysop gave up.
struct BoardPost {
  ShortString<110> Sender;
  ShortString<110> Message;  // also what the message field starts with
  bool aborted = false;
  bool emptied = false;  // Enter on an empty message field
};

// A message whose post did not go through, and its board: the next Add there offers it again.
struct KeptMessage {
  std::string board;
  ShortString<110> message;
};

// The new bytes of a board whose lines (as read) are `lines`: the tavern format drops the
// first two lines and adds the sender and the message as two lines; the garden format drops
// the first line and adds one line with the sender padded to 20 visible columns. Empty lines
// are not written back; every line ends with CR LF.
std::string BuildBoard(const std::vector<std::string>& lines, bool garden, std::string_view sender,
                       std::string_view message);

// What became of a post written by WritePost.
enum class PostStatus {
  kPosted,     // the board holds the post
  kBoardBusy,  // the board kept changing for the whole of the patience: nothing written
  kBoardHeld,  // another post of ours to it went on for the whole of the patience: nothing written
  kNotAFile,   // a directory has the board's name: nothing written
  kUnfit,      // the sender or the message cannot go on a board: nothing written
  kIoError,    // reading or writing failed (ioError): the board is as it was
};

struct PostOutcome {
  PostStatus status = PostStatus::kIoError;
  std::string board;     // the board file as named
  std::string reason;    // not posted: one sentence for the sysop that names the board
  int ioError = 0;       // kIoError: the run-time error number (2, 3, 4, 5, 100, 101)
  bool inPlace = false;  // the directory takes no temporary file: written over in place
  int carriedLines = 0;  // lines the game wrote during the rewrite, kept on the new board
  int reads = 0;         // times the board was read
  bool posted() const { return status == PostStatus::kPosted; }
};

struct PostPatience {
  // How long a board that keeps changing is read again before the post is given up.
  std::chrono::milliseconds retryFor{2000};
  // How long another post of ours to the board (another run, a scheduled job) is waited for.
  std::chrono::milliseconds waitFor{10000};
  // Whose time the waits take (nothing: the machine's).
  host::Clock* clock = nullptr;
};

// Posts `message` from `sender` to the board file `board` (a DOS or host name) in the tavern
// format, or the garden format when `garden`: the board is read, BuildBoard makes the new board
// and it is swapped in safely. Nothing is written from a read that was not checked: the board
// must be the same file with the same bytes (or those with whole lines appended) right before
// the swap, else it is read again, for as long as `patience` allows. Our own posts to one board
// come one after another: each read and rewrite holds the board's lock (host/file_lock.h). Lines
// the game adds to the old board during the swap are carried over. A missing board, or a FIFO or
// device in its place, gets a new board holding only the post; a directory cannot. A directory that
// cannot hold a temporary file gets the board written over in place. The sender is written as given
// (colour codes included, at most 110 characters); the message must hold 1 to 75 characters (50 in
// the garden); neither may hold a control character. Throws nothing for what a board or its
// directory can be; only std::bad_alloc and the like pass.
PostOutcome WritePost(std::string_view board, bool garden, std::string_view sender,
                      std::string_view message, const PostPatience& patience = {});

// The sender menu (and the made-up name), then EnterMessage; sets post.Sender or post.aborted.
void ChooseSender(ui::Kit& kit, render::DirectColours& colours, bool garden, BoardPost& post);

// The message screen, its field holding post.Message to begin with; sets post.Message, or
// post.aborted on Esc or an empty field.
void EnterMessage(ui::Kit& kit, render::DirectColours& colours, bool garden, BoardPost& post);

// The viewer's Add action on the board `file`, in the garden format when `garden`. The board is
// rewritten only when a sender and a message were given. A post that could not be made (a read
// or write error too) is told in a message box and its message kept in `kept` for the next Add
// on that board.
void PostToBoard(ui::Kit& kit, render::DirectColours& colours, std::string_view file, bool garden,
                 KeptMessage& kept, const PostPatience& patience = {});

}  // namespace inkpeek::game
