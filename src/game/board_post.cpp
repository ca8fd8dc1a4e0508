#include "game/board_post.h"

#include <algorithm>
#include <array>
#include <optional>

#include "game/characters.h"
#include "host/clock.h"
#include "host/file_lock.h"
#include "host/files.h"
#include "host/io_error.h"
#include "render/colour_text.h"
#include "screen/ascii.h"
#include "ui/background.h"
#include "ui/colours.h"
#include "ui/field.h"
#include "ui/menu.h"
#include "ui/notice.h"

namespace inkpeek::game {

namespace {

// The sender menu: the game's characters, then these two.
constexpr int kMakeUpName = static_cast<int>(kCharacters.size()) + 1;
constexpr int kQuitAbort = kMakeUpName + 1;

constexpr int kNameWidth = static_cast<int>(kMadeUpNameMax);
constexpr std::size_t kTavernMessageWidth = 75;
constexpr std::size_t kGardenMessageWidth = 50;
// The blanks before every item text of the sender menu.
constexpr std::string_view kItemIndent = "  ";
// The sender column of the garden: 20 visible characters.
constexpr int kGardenSenderColumns = 20;
constexpr int kPaddedSenderMax = 80;
// The board's fields: a light shade for the empty part.
constexpr ui::FieldLook kFieldLook{176, ui::kScreenFieldLook.promptFg,
                                   ui::kScreenFieldLook.promptBg};

// A board changed less than this before it was read may be half rewritten by the game.
constexpr std::int64_t kSettledMs = 200;
// How long a board changed less than kSettledMs ago is watched for being rewritten rather than
// added to.
constexpr int kWatchMs = 10;
// After the swap, how long the old board must stay unchanged before it is read for lines the
// game was still writing into it.
constexpr int kLateWritesSettleMs = 20;
// At least this long to carry such lines over to the new board.
constexpr std::chrono::milliseconds kCarryPatience{500};

const std::string kCrLf = "\r\n";

void AddLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append(kCrLf);
}

}  // namespace

std::size_t MessageMax(bool garden) {
  return garden ? kGardenMessageWidth : kTavernMessageWidth;
}

std::optional<std::string> CharacterSender(std::string_view name) {
  for (const GameCharacter& character : kCharacters)
    if (EqualsNoCase(character.name, name)) return std::string(character.sender);
  return std::nullopt;
}

std::string BuildBoard(const std::vector<std::string>& lines, bool garden, std::string_view sender,
                       std::string_view message) {
  // The oldest post goes: two lines in the tavern, one in the garden.
  const std::size_t first = garden ? 1 : 2;
  std::string out;
  for (std::size_t k = first; k < lines.size(); ++k) {
    if (!lines[k].empty()) AddLine(out, lines[k]);
  }
  if (!garden) {
    AddLine(out, "  " + std::string(sender));
    AddLine(out, "  `0" + std::string(message));
    return out;
  }
  // Each colour code takes two characters and no column, so the name fills 20 columns.
  const int codes = render::CountColourCodes(sender);
  const int width = std::min(kGardenSenderColumns + 2 * codes, kPaddedSenderMax);
  std::string line = "  " + ui::PadRight(sender, width, ' ');
  line += "`%- \"`0";
  line += message;
  line += "`%\"";
  AddLine(out, line);
  return out;
}

namespace {

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// Why the sender or the message cannot go on the board; empty when they can.
std::string Unfit(bool garden, std::string_view sender, std::string_view message) {
  const std::size_t width = MessageMax(garden);
  if (sender.empty()) return "the sender is empty";
  if (sender.size() > kBoardLineMax) return "the sender is longer than 110 characters";
  if (HasControl(sender)) return "the sender holds a control character";
  if (message.empty()) return "the message is empty";
  if (message.size() > width) {
    return "the message is longer than " + std::to_string(width) + " characters";
  }
  if (HasControl(message)) return "the message holds a control character";
  return {};
}

// The lines of `replaced` (the old board as it ended up) that the new board, built from
// `known`, does not hold: whatever comes after the longest run of known lines that it starts
// with (the game may have dropped its oldest lines too). Nothing is dropped for doubt: a line
// that cannot be matched is carried.
std::vector<std::string> LateLines(std::string_view known, std::string_view replaced) {
  std::vector<std::string> late;
  const bool knownEndsLine = known.empty() || known.back() == '\n' || known.back() == '\r';
  if (knownEndsLine && replaced.substr(0, known.size()) == known) {
    late = host::SplitTextLines(replaced.substr(known.size()), kBoardLineMax);
  } else {
    const std::vector<std::string> had = host::SplitTextLines(known, kBoardLineMax);
    const std::vector<std::string> now = host::SplitTextLines(replaced, kBoardLineMax);
    std::size_t from = now.size();
    for (std::size_t j = 0; j <= had.size(); ++j) {
      const std::size_t overlap = std::min(had.size() - j, now.size());
      if (std::equal(had.begin() + static_cast<std::ptrdiff_t>(j),
                     had.begin() + static_cast<std::ptrdiff_t>(j + overlap), now.begin())) {
        from = overlap;
        break;
      }
    }
    late.assign(now.begin() + static_cast<std::ptrdiff_t>(from), now.end());
  }
  std::erase_if(late, [](const std::string& line) { return line.empty(); });
  return late;
}

using Kind = host::FileSnapshot::Kind;

// A read of the board that a rewrite may be built from, or nothing while the board does not
// hold still. A board changed a moment ago may be half rewritten by the game: it is taken only
// when, watched for a while, it was only added to, and a second read starts with the first.
std::optional<host::FileSnapshot> StillRead(std::string_view board, host::Clock& clock,
                                            PostOutcome& out) {
  ++out.reads;
  host::FileSnapshot first = host::TakeSnapshot(board, clock);
  if (first.kind() != Kind::kFile) return first;
  if (!first.steady()) return std::nullopt;
  if (first.ageMs() >= kSettledMs) return first;
  // Just emptied: the game truncated it and is about to write it again.
  if (first.bytes().empty()) return std::nullopt;
  if (!host::OnlyGrowsFor(first, kWatchMs, clock)) return std::nullopt;
  ++out.reads;
  host::FileSnapshot second = host::TakeSnapshot(board, clock);
  if (second.kind() != Kind::kFile || !second.steady() ||
      !std::string_view(second.bytes()).starts_with(first.bytes())) {
    return std::nullopt;
  }
  return second;
}

enum class Rewrite { kDone, kBusy, kHeld, kDirectory };

struct Rewritten {
  Rewrite status = Rewrite::kBusy;
  host::RewriteResult result;
  std::string known;  // the board bytes the new board holds the lines of
};

// Rewrites the board with `build` (the board's bytes in, the new board out), safely, reading it
// again until it holds still, for `busyForUs` from the first time it was locked, on `clock`. Each
// read and rewrite holds the board's lock (waited for until `heldUntilUs`), so that two of our
// posts never
// build on the same read; it is let go between tries, so that another post of ours can go while the
// game is busy.
template <typename Build>
Rewritten RewriteWhenStill(std::string_view board, Build build, host::Clock& clock,
                           std::int64_t busyForUs, std::int64_t heldUntilUs, PostOutcome& out) {
  host::RewriteOptions options;
  options.inPlaceWhenNoTemporary = true;
  options.settleMs = kLateWritesSettleMs;
  options.clock = &clock;
  std::int64_t pauseUs = 1000;
  std::optional<std::int64_t> deadline;
  for (;;) {
    host::FileLock lock;
    const std::chrono::milliseconds wait{
        std::max<std::int64_t>((heldUntilUs - clock.Microseconds()) / 1000, 0)};
    const host::LockStatus locked = host::LockFile(board, wait, lock, clock);
    if (locked == host::LockStatus::kTimedOut) return {Rewrite::kHeld, {}, {}};
    // The time another post took is not the game's.
    if (!deadline) deadline = clock.Microseconds() + busyForUs;
    const std::optional<host::FileSnapshot> read = StillRead(board, clock, out);
    if (read && read->kind() == Kind::kDirectory) return {Rewrite::kDirectory, {}, {}};
    // The file read must be the one locked: a board made or put in place since the lock was
    // taken is locked first. A missing board needs none: of two runs, only one can make it.
    const bool lockFits =
        locked == host::LockStatus::kLocked
            ? lock.StillNamedBy(board)
            : locked == host::LockStatus::kNotLockable || (read && read->kind() != Kind::kFile);
    if (read && lockFits) {
      Rewritten done;
      done.result = host::RewriteIfUnchanged(board, *read, build(read->bytes()), options);
      if (done.result.status != host::RewriteResult::Status::kChanged) {
        done.status = Rewrite::kDone;
        done.known = read->bytes() + done.result.appended;
        if (done.result.status == host::RewriteResult::Status::kReplacedInPlace) {
          out.inPlace = true;
        }
        return done;
      }
    }
    lock.Release();
    if (clock.Microseconds() >= *deadline) return {};
    clock.Pause(pauseUs);
    pauseUs = std::min<std::int64_t>(pauseUs * 2, 16000);
  }
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) AddLine(bytes, line);
  return bytes;
}

}  // namespace

PostOutcome WritePost(std::string_view board, bool garden, std::string_view sender,
                      std::string_view message, const PostPatience& patience) {
  PostOutcome out;
  out.board = std::string(board);
  const std::string nothing =
      "Nothing was posted to " + std::string(host::LastComponent(board)) + ": ";
  if (const std::string why = Unfit(garden, sender, message); !why.empty()) {
    out.status = PostStatus::kUnfit;
    out.reason = nothing + why + ".";
    return out;
  }
  host::Clock& clock = patience.clock != nullptr ? *patience.clock : host::SystemClock();
  const auto us = [](std::chrono::milliseconds wait) {
    return std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
  };
  const auto fromNow = [&](std::chrono::milliseconds wait) {
    return clock.Microseconds() + us(wait);
  };
  try {
    Rewritten done = RewriteWhenStill(
        board,
        [&](std::string_view bytes) {
          return BuildBoard(host::SplitTextLines(bytes, kBoardLineMax), garden, sender, message);
        },
        clock, us(patience.retryFor), fromNow(patience.waitFor), out);
    if (done.status == Rewrite::kDirectory) {
      out.status = PostStatus::kNotAFile;
      out.reason = nothing + "it is a directory.";
      return out;
    }
    if (done.status == Rewrite::kHeld) {
      out.status = PostStatus::kBoardHeld;
      out.reason = nothing + "another post to it did not end.";
      return out;
    }
    if (done.status == Rewrite::kBusy) {
      out.status = PostStatus::kBoardBusy;
      out.reason = nothing + "the game kept changing it.";
      return out;
    }
    out.status = PostStatus::kPosted;
    // Lines the game was still writing into the old board: added to the new one the same safe
    // way (the game may be rewriting that one by now), until a rewrite finds none.
    const std::int64_t carryDeadline = fromNow(kCarryPatience);
    const std::int64_t heldUntil = fromNow(patience.waitFor);
    for (;;) {
      out.carriedLines +=
          static_cast<int>(host::SplitTextLines(done.result.appended, kBoardLineMax).size());
      if (!done.result.replaced) break;
      const std::vector<std::string> late = LateLines(done.known, *done.result.replaced);
      if (late.empty()) break;
      out.carriedLines += static_cast<int>(late.size());
      const std::string add = LinesText(late);
      done = RewriteWhenStill(
          board,
          [&add](std::string_view bytes) {
            std::string all(bytes);
            if (!all.empty() && all.back() != '\n' && all.back() != '\r') all.append(kCrLf);
            return all + add;
          },
          clock, std::max<std::int64_t>(carryDeadline - clock.Microseconds(), 0), heldUntil, out);
      if (done.status != Rewrite::kDone) {
        // Better added unchecked than lost.
        host::AppendToFile(board, add);
        break;
      }
    }
    return out;
  } catch (const host::IoError& error) {
    out.status = PostStatus::kIoError;
    out.ioError = error.code;
    out.reason = nothing + host::IoErrorReason(error.code) + ".";
    return out;
  }
}

void ChooseSender(ui::Kit& kit, render::DirectColours& colours, bool garden, BoardPost& post) {
  std::string sender;
  for (;;) {
    ui::PaintBackground(kit);
    ui::MenuSpec menu = ui::InitMenu();
    menu.title = "Select the person the mail is from!";
    for (std::size_t i = 0; i < kCharacters.size(); ++i) {
      menu.items[i] = std::string(kItemIndent) + std::string(kCharacters[i].name);
    }
    menu.items[kMakeUpName - 1] = "  Make up a name";
    menu.items[kQuitAbort - 1] = "  Quit/Abort";
    menu.itemCount = kQuitAbort;
    menu.AllowEsc = false;
    const int choice = ui::ShowMenu(kit, menu, true, 1).item;

    if (choice == kQuitAbort) {
      post.aborted = true;
      break;
    }
    if (choice != kMakeUpName) {
      sender = kCharacters[static_cast<std::size_t>(choice - 1)].sender;
      break;
    }
    kit.console.SetWindow(1, 1, kScreenCols, kScreenRows);
    kit.console.ClearWindow();
    const std::string typed =
        ui::ReadField(kit, 1, 1, kNameWidth, " Who is this message from? ", 2, "", kFieldLook)
            .value_or("");
    // Nothing typed, or Esc: choose again.
    if (typed.empty()) continue;
    sender = typed;
    break;
  }
  post.Sender = sender;
  if (post.aborted) {
    kit.console.ClearWindow();
    return;
  }
  EnterMessage(kit, colours, garden, post);
}

void EnterMessage(ui::Kit& kit, render::DirectColours& colours, bool garden, BoardPost& post) {
  kit.console.SetWindow(1, 1, kScreenCols, kScreenRows);
  kit.console.ClearWindow();
  colours.bg = ui::Bg(ui::Role::kWindow);
  kit.console.MoveCursor(1, 3);
  render::WriteColouredDirect(kit, colours, "`%Enter whatever you have to say below:");
  const int width = static_cast<int>(MessageMax(garden));
  // Esc leaves the kept message as it was.
  const std::optional<std::string> typed =
      ui::ReadField(kit, 1, 5, width, "", 0, post.Message.view(), kFieldLook);
  if (!typed || typed->empty()) {
    post.aborted = true;
    post.emptied = typed.has_value();
  } else {
    post.Message = *typed;
  }
}

void PostToBoard(ui::Kit& kit, render::DirectColours& colours, std::string_view file, bool garden,
                 KeptMessage& kept, const PostPatience& patience) {
  // Read before any choosing, so that a board that cannot be read is told before anything is
  // typed; one that has gone (or is no file) is posted to as a missing board. What is written is
  // built from a fresh read made right before the rewrite.
  try {
    host::TakeSnapshot(file);
  } catch (const host::IoError& error) {
    ui::TellIoError(kit, file, error.code, "Nothing can be posted");
    return;
  }
  BoardPost post;
  if (kept.board == file) post.Message = kept.message;
  ChooseSender(kit, colours, garden, post);
  if (post.aborted) {
    if (post.emptied) kept.board.clear();
    return;
  }
  const PostOutcome outcome = WritePost(file, garden, post.Sender, post.Message, patience);
  if (outcome.posted()) {
    if (kept.board == file) kept.board.clear();
    return;
  }
  // Whatever stopped it, the board is as it was and the next Add offers the message again.
  kept.board = std::string(file);
  kept.message = post.Message;
  ui::Tell(kit, outcome.reason);
}

}  // namespace inkpeek::game
