#include "game/board_post.h"

#include <algorithm>
#include <array>

#include "host/files.h"
#include "host/io_error.h"
#include "render/colour_text.h"
#include "ui/background.h"
#include "ui/field.h"
#include "ui/menu.h"

namespace inkpeek::game {

namespace {

struct SenderItem {
  const char* item;
  const char* sender;  // empty: chosen otherwise
};

constexpr int kMakeUpName = 11;
constexpr int kQuitAbort = 12;

constexpr std::array<SenderItem, 12> kSenders{{
    {"  Aladdin", "`2Aladdin"},
    {"  Aragorn", "`2Aragorn"},
    {"  Barak", "`2Barak"},
    {"  Barak's Crazy Mother!", "`4Barak's Crazy Mother!"},
    {"  Bartender", "`2Bartender"},
    {"  Halder", "`2Halder"},
    {"  Seth Able", "`2Seth Able"},
    {"  Sparhawk", "`2Sparhawk"},
    {"  Turgon", "`2Turgon"},
    {"  Violet", "`2Violet"},
    {"  Make up a name", ""},
    {"  Quit/Abort", ""},
}};

constexpr int kNameWidth = 30;
constexpr int kTavernMessageWidth = 75;
constexpr int kGardenMessageWidth = 50;
// The sender column of the garden: 20 visible characters.
constexpr int kGardenSenderColumns = 20;
constexpr int kPaddedSenderMax = 80;
constexpr std::uint8_t kFieldFill = 176;

// How often a board that keeps changing under us is read again before it is written anyway.
constexpr int kRewriteAttempts = 20;

const std::string kCrLf = "\r\n";

void AddLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append(kCrLf);
}

}  // namespace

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

void RewriteBoard(std::string_view file, bool garden, std::string_view sender,
                  std::string_view message) {
  for (int attempt = 1;; ++attempt) {
    const bool lastAttempt = attempt == kRewriteAttempts;
    // The stamp before the read: any change after it, even during the read, is caught at
    // the rename and the board is read again.
    const host::FileStamp stamp = host::StampOf(file);
    std::vector<std::string> lines;
    if (stamp.exists) {
      try {
        lines = host::ReadTextLines(file, kBoardLineMax);
      } catch (const host::IoError& error) {
        // Removed between the stamp and the read: start again from what is there now.
        if (error.code != host::kFileNotFound || lastAttempt) throw;
        continue;
      }
    }
    const std::string bytes = BuildBoard(lines, garden, sender, message);
    if (host::ReplaceFile(file, bytes, lastAttempt ? nullptr : &stamp)) return;
  }
}

void ChooseSender(ui::Kit& kit, render::DirectColours& colours, bool garden, BoardPost& post) {
  std::string sender;
  for (;;) {
    ui::PaintBackground(kit);
    ui::MenuSpec menu;
    ui::InitMenu(menu);
    menu.title = "Select the person the mail is from!";
    for (std::size_t i = 0; i < kSenders.size(); ++i) menu.items[i] = kSenders[i].item;
    menu.itemCount = static_cast<int>(kSenders.size());
    menu.AllowEsc = false;
    int choice = 1;
    int code = 0;
    ui::ShowMenu(kit, menu, true, choice, code);

    if (choice == kQuitAbort) {
      post.aborted = true;
      break;
    }
    if (choice != kMakeUpName) {
      sender = kSenders[static_cast<std::size_t>(choice - 1)].sender;
      break;
    }
    std::string buffer;
    kit.console.SetWindow(1, 1, kScreenCols, kScreenRows);
    kit.console.ClearWindow();
    kit.field.fill = kFieldFill;
    ui::ReadField(kit, 1, 1, kNameWidth, " Who is this message from? ", 2, buffer);
    // Nothing typed (or Esc, which leaves the buffer empty): choose again.
    if (buffer.empty()) continue;
    sender = buffer;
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
  std::string buffer;
  colours.bg = 1;
  kit.console.MoveCursor(1, 3);
  render::WriteColouredDirect(kit, colours, "`%Enter whatever you have to say below:");
  kit.field.fill = kFieldFill;
  const int width = garden ? kGardenMessageWidth : kTavernMessageWidth;
  ui::ReadField(kit, 1, 5, width, "", 0, buffer);
  if (buffer.empty()) {
    post.aborted = true;
  } else {
    post.Message = buffer;
  }
}

void PostToBoard(ui::Kit& kit, render::DirectColours& colours, std::string_view file, bool garden) {
  BoardPost post;
  // Read before any choosing, so that a board that cannot be read ends the program at once.
  // What is written is built from a fresh read made right before the rewrite.
  host::ReadTextLines(file, kBoardLineMax);
  ChooseSender(kit, colours, garden, post);
  if (post.aborted) return;
  RewriteBoard(file, garden, post.Sender, post.Message);
}

}  // namespace inkpeek::game
