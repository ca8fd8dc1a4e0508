/*
 * Turns a post request into an entry on a game's board and confirms it by reading the board back.
 * PostFromShell finds the board through the configured game directory, gets both texts as code
 * page 437 bytes from Sender and BoardText, checks lengths and file kind, and then calls
 * game::WritePost. Problems travel as text: helpers fill a `problem` string, and PostFromShell
 * returns the finished message, empty on success.
 */
#include "app/post_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "config/config_file.h"
#include "game/board_post.h"
#include "host/file_lock.h"
#include "host/files.h"
#include "host/io_error.h"
#include "host/text_lines.h"
#include "screen/ascii.h"
#include "screen/cp437.h"

namespace inkpeek {
namespace {

// How long the read-back waits for another post of ours to end; then it reads all the same.
constexpr std::chrono::milliseconds kReadBackWait{10000};

// Pads to four hex digits, so 7 gives U+0007; the eight digits a 32-bit value can take still fit
// the buffer.
std::string Hex(char32_t ch) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
  return buf;
}

// The file as the sysop finds it on disk, for messages.
std::string Shown(const std::string& name) {
  const std::optional<std::string> path = host::ResolvePath(name);
  return Printable(path ? *path : name);
}

// The sender as written to the board, or nothing with the reason in `problem`.
std::optional<std::string> Sender(const PostRequest& request, const config::ProgramConfig& config,
                                  std::string& problem) {
  std::string name;
  if (request.sender) {
    std::string why;
    const std::optional<std::string> given = BoardText(*request.sender, request.cp437, why);
    if (!given) {
      problem = "the sender's name " + why;
      return std::nullopt;
    }
    if (given->empty()) {
      problem = "the sender's name is empty";
      return std::nullopt;
    }
    // A character's name is tried before the text counts as a made-up name, and what comes back
    // skips the length limit below.
    if (std::optional<std::string> character = game::CharacterSender(*given)) return character;
    name = *given;
  } else {
    // Either half may be empty: the blank goes in between two non-empty names, so a last name
    // alone gets no leading blank.
    name = config.FirstName.str();
    if (!name.empty() && !config.LastName.empty()) name += ' ';
    name += config.LastName.str();
    if (name.empty()) {
      problem = "INKPEEK.CFG has no sysop's name to post as: give --as NAME";
      return std::nullopt;
    }
    // The configured name does not pass through BoardText, since request.cp437 describes the
    // command line's bytes, so control characters have to be caught here.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return IsControlByte(static_cast<unsigned char>(c)); })) {
      problem = "the sysop's name in INKPEEK.CFG has a control character: give --as NAME";
      return std::nullopt;
    }
  }
  // Holds for given and configured names alike: two configured halves of 20 characters make 41
  // with the blank and are refused.
  if (name.size() > game::kMadeUpNameMax) {
    problem = "the sender's name is " + std::to_string(name.size()) +
              " characters long; a name takes at most " + std::to_string(game::kMadeUpNameMax);
    return std::nullopt;
  }
  return name;
}

// The post's own lines, as the board holds them once written.
std::vector<std::string> PostLines(bool garden, std::string_view sender, std::string_view message) {
  // Building on an empty board yields the post alone in its final layout. The split uses the same
  // kBoardLineMax as the read-back, so long lines break at the same places in both.
  return host::SplitTextLines(game::BuildBoard({}, garden, sender, message), game::kBoardLineMax);
}

// The post's lines must stand together and in order, but at any position, so a post added after
// ours does not hide it.
bool HoldsPost(const std::vector<std::string>& board, const std::vector<std::string>& post) {
  return std::search(board.begin(), board.end(), post.begin(), post.end()) != board.end();
}

}  // namespace

// Appends one byte per character, so size() of the result counts characters: an e with an acute
// accent is two bytes in UTF-8 and one here. Empty text gives an empty string, not a failure, and
// callers test for that. `problem` lacks its subject, which the caller puts in front.
std::optional<std::string> BoardText(std::string_view text, bool cp437, std::string& problem) {
  std::string out;
  while (!text.empty()) {
    unsigned char byte = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (!cp437) {
      char32_t ch = 0;
      // A length of 0 marks bytes that do not decode; it has to leave the loop, because removing
      // an empty prefix would repeat forever.
      length = DecodeUtf8(text, ch);
      if (length == 0) {
        problem = "is not UTF-8 (give --cp437 for code page 437 bytes)";
        return std::nullopt;
      }
      if (IsControlCharacter(ch)) {
        problem = "has a control character (" + Hex(ch) + ")";
        return std::nullopt;
      }
      const int mapped = UnicodeToCp437(ch);
      if (mapped < 0) {
        problem = "has a character that code page 437 lacks (" + Hex(ch) + ")";
        return std::nullopt;
      }
      // A picture of the PC's control range (a smiley, an arrow) would be that control byte.
      if (ch >= 0x80 && IsControlByte(static_cast<unsigned char>(mapped))) {
        problem =
            "has a character that would be a control character on the board (" + Hex(ch) + ")";
        return std::nullopt;
      }
      byte = static_cast<unsigned char>(mapped);
    }
    if (IsControlByte(byte)) {
      problem = "has a control character (" + Hex(byte) + ")";
      return std::nullopt;
    }
    out += static_cast<char>(byte);
    text.remove_prefix(length);
  }
  return out;
}

std::string PostFromShell(const PostRequest& request, const config::ProgramConfig& config,
                          bool configPresent) {
  const game::BoardRow& row = game::RowOf(request.board);
  const bool garden = row.garden;
  if (!configPresent) return "no INKPEEK.CFG in the working directory (give -C DIR)";
  const config::GameSlot& slot = config.Games[static_cast<std::size_t>(request.game - 1)];
  const std::string gameName = "game " + std::to_string(request.game);
  if (!config::GamePathSet(slot.Path)) return gameName + " has no directory in INKPEEK.CFG";
  if (host::KindOf(slot.Path) != host::FileKind::kDirectory) {
    return gameName + "'s directory " + Printable(slot.Path) + ": no such directory";
  }
  // GameFile reads just CurrentGameDir, so a session with that one field set is enough to build
  // the path.
  config::Session session;
  session.CurrentGameDir = slot.Path;
  const std::string file = config::GameFile(session, row.file);
  // Every refusal from here on names the board.
  const std::string board = Shown(file) + ": ";

  std::string problem;
  const std::optional<std::string> sender = Sender(request, config, problem);
  if (!sender) return board + problem;
  const std::optional<std::string> message = BoardText(request.message, request.cp437, problem);
  if (!message) return board + "the message " + problem;
  // Blanks alone say nothing either.
  if (message->find_first_not_of(' ') == std::string::npos) return board + "the message is empty";
  if (message->size() > game::MessageMax(garden)) {
    return board + "the message is " + std::to_string(message->size()) + " characters long; the " +
           std::string(row.word) + " takes at most " + std::to_string(game::MessageMax(garden));
  }

  // Only a regular file goes on to WritePost. The name can still change between this check and the
  // write, which is why kNotAFile is handled below.
  switch (host::KindOf(file)) {
    case host::FileKind::kMissing:
      return board + "no such board";
    case host::FileKind::kDirectory:
      return board + "is a directory";
    case host::FileKind::kOther:
      return board + "not a regular file";
    case host::FileKind::kRegular:
      break;
  }

  const game::PostOutcome outcome = game::WritePost(file, garden, *sender, *message);
  switch (outcome.status) {
    case game::PostStatus::kPosted:
      break;
    case game::PostStatus::kIoError:
      return board + host::IoErrorReason(outcome.ioError);
    case game::PostStatus::kBoardBusy:
      return board + "the game kept changing the board; nothing was posted";
    case game::PostStatus::kBoardHeld:
      return board + "another post to the board did not end; nothing was posted";
    case game::PostStatus::kNotAFile:
      return board + "is a directory";
    case game::PostStatus::kUnfit:
      return board + Printable(outcome.reason);
  }
  try {
    // Read back under the board's lock, so that another post of ours is not half-way through.
    host::FileLock lock;
    host::LockFile(file, kReadBackWait, lock);
    const std::vector<std::string> lines = host::ReadTextLines(file, game::kBoardLineMax);
    if (!HoldsPost(lines, PostLines(garden, *sender, *message))) {
      return board + "the post is not on the board after writing it";
    }
  } catch (const host::IoError& error) {
    // The write has already reported success, so this failure leaves open whether the post is
    // there; the wording keeps it apart from a refused post.
    return board + "reading it back: " + host::IoErrorReason(error.code);
  }
  return "";
}

}  // namespace inkpeek
