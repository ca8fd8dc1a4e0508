/*
 * Turns the program's arguments into a ParsedCommandLine and supplies the texts printed around it.
 * Parsing has two stages: a walk over the arguments looks up options in one table and stores their
 * values at once, while operands and command-bound options are set aside. Once the walk has ended
 * without an error, --help or --version, the first operand picks the command and the set-aside
 * items are checked against it. This order lets an option stand before the command it belongs to.
 * Text typed by the user is escaped before it is quoted in a message.
 */
#include "app/command_line.h"

#include <array>
#include <cstdio>

#include "game/boards.h"
#include "screen/ascii.h"
#include "screen/cp437.h"
#include "screen/version.h"

namespace inkpeek {
namespace {

// Two rows of kOptions may share one of these, as the two spellings of colour do. A new one needs
// a row there and a case in Parser::Apply.
enum class Opt { kDirectory, kGame, kHelp, kVersion, kHtml, kCp437, kColour, kAs, kGarden };

// Which commands an option belongs to; global options go with every command.
enum Scope : unsigned { kGlobal = 0, kShowOnly = 1, kPostOnly = 2, kShowOrPost = 3 };

// kRequired takes the value from the same argument or the next one. kOptional takes it only after
// '=', so "--color never" leaves "never" as an operand.
enum class Value { kNone, kRequired, kOptional };

struct OptionRule {
  Opt opt;
  char shortName;  // 0: none
  const char* longName;
  Value value;
  Scope scope;
};

// The size has to equal the number of rows: a larger one would add a row whose longName is null,
// and FindLong would compare against it.
constexpr std::array<OptionRule, 10> kOptions{{
    {Opt::kDirectory, 'C', "directory", Value::kRequired, kGlobal},
    {Opt::kGame, 'g', "game", Value::kRequired, kGlobal},
    {Opt::kHelp, 'h', "help", Value::kNone, kGlobal},
    {Opt::kVersion, 'V', "version", Value::kNone, kGlobal},
    {Opt::kHtml, 0, "html", Value::kNone, kShowOnly},
    {Opt::kCp437, 0, "cp437", Value::kNone, kShowOrPost},
    {Opt::kColour, 0, "color", Value::kOptional, kShowOnly},
    {Opt::kColour, 0, "colour", Value::kOptional, kShowOnly},
    {Opt::kAs, 0, "as", Value::kRequired, kPostOnly},
    {Opt::kGarden, 0, "garden", Value::kNone, kPostOnly},
}};

// Only the full name matches; "--dir" is not taken for "--directory".
const OptionRule* FindLong(std::string_view name) {
  for (const OptionRule& rule : kOptions)
    if (name == rule.longName) return &rule;
  return nullptr;
}

// Zero marks a row without a short form, so without the test for it a zero byte would match
// "--html", the first such row.
const OptionRule* FindShort(char name) {
  for (const OptionRule& rule : kOptions)
    if (rule.shortName != 0 && rule.shortName == name) return &rule;
  return nullptr;
}

std::string Named(const OptionRule& rule, bool asLong) {
  if (!asLong && rule.shortName != 0) return std::string("-") + rule.shortName;
  return std::string("--") + rule.longName;
}

// "tavern, inn, garden": the words of the boards, for a message.
std::string BoardWords() {
  std::string words;
  for (const game::BoardRow& row : game::kBoards) {
    if (!words.empty()) words += ", ";
    words += row.word;
  }
  return words;
}

// One option found on the command line, with how it was written (for messages).
struct Seen {
  // Points into kOptions, which lasts for the whole run.
  const OptionRule* rule;
  std::string written;
};

// Good for one Run: the result is moved out at its end, and the position and flags are not made
// ready for a second.
class Parser {
 public:
  // Keeps a reference, so the arguments must outlive the parser.
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  ParsedCommandLine Run() {
    for (i_ = 0; i_ < args_.size() && !done_; ++i_) {
      const std::string& arg = args_[i_];
      // Only the first "--" is dropped; a later one is an operand. A lone "-" fails both length
      // tests below and becomes an operand too, which is how "post tavern -" gets its message.
      if (!optionsEnded_ && arg == "--") {
        optionsEnded_ = true;
      } else if (!optionsEnded_ && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
        Long(std::string_view(arg).substr(2));
      } else if (!optionsEnded_ && arg.size() > 1 && arg[0] == '-') {
        Shorts(std::string_view(arg).substr(1));
      } else {
        operands_.push_back(arg);
      }
    }
    // Skipped after an error, --help or --version, so "inkpeek --help nonsense" still gives the
    // help and no complaint about the command.
    if (!done_) Finish();
    return std::move(result_);
  }

 private:
  // The first error stays. The line may be half filled by then, so callers must look at the error
  // before using it.
  void Fail(std::string message) {
    if (done_) return;
    result_.error = std::move(message);
    done_ = true;
  }

  // The next argument as an option's value.
  std::optional<std::string> NextValue() {
    // The next argument is taken whatever it looks like: in "-g -h" the value is "-h", which is
    // then refused as a game. Moving i_ here keeps Run from reading the value again as an
    // argument.
    if (i_ + 1 >= args_.size()) return std::nullopt;
    return args_[++i_];
  }

  void Long(std::string_view body) {
    const std::size_t eq = body.find('=');
    // Without '=' eq is npos, and substr then gives the whole body.
    const std::string_view name = body.substr(0, eq);
    const OptionRule* rule = FindLong(name);
    const std::string written = "--" + std::string(name);
    if (rule == nullptr) return Fail("unknown option '" + Printable(written) + "'");
    std::optional<std::string> value;
    // A value after '=' may be empty: "--as=" sets an empty sender, while "--directory=" is
    // refused in Apply.
    if (eq != std::string_view::npos) {
      if (rule->value == Value::kNone) return Fail("option '" + written + "' takes no value");
      value = std::string(body.substr(eq + 1));
    } else if (rule->value == Value::kRequired) {
      value = NextValue();
      if (!value) return Fail("option '" + written + "' needs a value");
    }
    Apply(*rule, written, value);
  }

  // Walks letters until one takes a value, which uses up the rest of the cluster. "-g2" gives "2",
  // but "-g=2" gives "=2" and fails, since '=' has no meaning here. Any value kind but kNone is
  // treated as required, so a short option with an optional value would need its own branch.
  void Shorts(std::string_view cluster) {
    for (std::size_t k = 0; k < cluster.size() && !done_; ++k) {
      const OptionRule* rule = FindShort(cluster[k]);
      if (rule == nullptr) {
        return Fail("unknown option '-" + Printable(cluster.substr(k, 1)) + "'");
      }
      const std::string written = Named(*rule, false);
      if (rule->value == Value::kNone) {
        Apply(*rule, written, std::nullopt);
        continue;
      }
      // The rest of the cluster is the value ("-g2"), else the next argument.
      std::optional<std::string> value;
      if (k + 1 < cluster.size()) {
        value = std::string(cluster.substr(k + 1));
      } else {
        value = NextValue();
        if (!value) return Fail("option '" + written + "' needs a value");
      }
      Apply(*rule, written, value);
      return;
    }
  }

  // Global options return from the switch; those tied to a command break out of it and are
  // recorded at the end. A global option that broke out would be refused by Finish, as its scope
  // has no bits. A repeated option overwrites the earlier value: "-g 1 -g 3" selects game 3.
  void Apply(const OptionRule& rule, const std::string& written,
             const std::optional<std::string>& value) {
    CommandLine& line = result_.line;
    switch (rule.opt) {
      case Opt::kHelp:
        result_.line.command = Command::kHelp;
        done_ = true;
        return;
      case Opt::kVersion:
        result_.line.command = Command::kVersion;
        done_ = true;
        return;
      case Opt::kDirectory:
        // The value can be read without a test because both callers fail first when a required one
        // is absent.
        if (value->empty()) return Fail("option '" + written + "' needs a directory");
        line.directory = *value;
        return;
      case Opt::kGame:
        if (*value != "1" && *value != "2" && *value != "3") {
          return Fail("option '" + written + "': no game '" + Printable(*value) +
                      "' (games are 1, 2 and 3)");
        }
        // The check above leaves exactly one digit, so '2' - '0' gives 2.
        line.game = (*value)[0] - '0';
        return;
      case Opt::kHtml:
        line.html = true;
        break;
      case Opt::kCp437:
        line.cp437 = true;
        break;
      case Opt::kColour:
        // A bare --color means always, whereas leaving the option out keeps the default, auto.
        if (!value || *value == "always") {
          line.colour = ColourWhen::kAlways;
        } else if (*value == "never") {
          line.colour = ColourWhen::kNever;
        } else if (*value == "auto") {
          line.colour = ColourWhen::kAuto;
        } else {
          return Fail("option '" + written + "': '" + Printable(*value) +
                      "' is not auto, always or never");
        }
        break;
      case Opt::kAs:
        line.sender = *value;
        break;
      case Opt::kGarden:
        line.garden = true;
        break;
    }
    commandOptions_.push_back({&rule, written});
  }

  // Options are checked before operands are counted, so "post --html" is told about --html and not
  // about the absent BOARD.
  void Finish() {
    CommandLine& line = result_.line;
    if (operands_.empty()) {
      line.command = Command::kScreen;
    } else if (operands_[0] == "show") {
      line.command = Command::kShow;
    } else if (operands_[0] == "post") {
      line.command = Command::kPost;
    } else {
      return Fail("unknown command '" + Printable(operands_[0]) + "' (commands: show, post)");
    }
    const Scope own = line.command == Command::kShow   ? kShowOnly
                      : line.command == Command::kPost ? kPostOnly
                                                       : kGlobal;
    for (const Seen& seen : commandOptions_) {
      // Scopes are bit sets: --cp437 has 3, which shares a bit with show (1) and with post (2).
      // Without a command own is 0, so each recorded option is refused.
      if ((seen.rule->scope & own) != 0) continue;
      const char* of = seen.rule->scope == kShowOnly ? "show" : "post";
      return Fail(
          "option '" + seen.written + "' goes only with " +
          (seen.rule->scope == kShowOrPost ? std::string("show or post") : std::string(of)));
    }
    if (line.command == Command::kShow) {
      if (operands_.size() < 2) return Fail("show needs at least one FILE");
      if (line.html && line.cp437) return Fail("--html and --cp437 do not go together");
      line.files.assign(operands_.begin() + 1, operands_.end());
    } else if (line.command == Command::kPost) {
      // The command word counts as an operand: command, board and message make three. An unquoted
      // "post tavern Hi there" makes four and is refused below.
      if (operands_.size() < 3) return Fail("post needs a BOARD and a MESSAGE");
      if (operands_.size() > 3) {
        return Fail("post takes one MESSAGE: put the message in quotes");
      }
      const std::optional<Board> board = game::FindBoard(operands_[1]);
      if (!board) {
        return Fail("no board '" + Printable(operands_[1]) + "' (boards: " + BoardWords() + ")");
      }
      // The tavern and the inn hold two lines a post; the garden's one-line format would break
      // their pairs.
      const bool garden = game::RowOf(*board).garden;
      if (line.garden && !garden) return Fail("--garden goes only with the garden board");
      line.board = *board;
      // The board alone decides this: "post garden Hi" sets it with or without --garden.
      line.garden = garden;
      line.message = operands_[2];
    }
  }

  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
  bool optionsEnded_ = false;
  bool done_ = false;
  std::vector<std::string> operands_;
  std::vector<Seen> commandOptions_;
  ParsedCommandLine result_;
};

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  return Parser(args).Run();
}

// Boards are tried first, then the two other texts. "lognow" and "LogNow.txt" both give
// "LOGNOW.TXT".
std::string_view GameTextFileName(std::string_view name) {
  if (const std::optional<Board> board = game::FindBoard(name)) return game::RowOf(*board).file;
  struct Text {
    std::string_view word;
    std::string_view file;
  };
  static constexpr Text kTexts[] = {{"lognow", "LOGNOW.TXT"}, {"dirt", "DIRT.TXT"}};
  for (const Text& text : kTexts)
    if (EqualsNoCase(name, text.word) || EqualsNoCase(name, text.file)) return text.file;
  return {};
}

// Examples as the sysop's shell takes them: cmd's paths and double quotes on Windows.
#ifdef _WIN32
constexpr const char* kExamples = R"(  inkpeek -C C:\BBS -g 2
  inkpeek show C:\BBS\LORD\LOGNOW.TXT
  inkpeek show --html C:\BBS\LORD\LOGNOW.TXT > C:\BBS\WWW\today.html
  inkpeek -C "C:\BBS Files" post tavern --as Violet "The bar opens at noon!"
)";
#else
constexpr const char* kExamples = R"(  inkpeek -C /bbs -g 2
  inkpeek show /bbs/lord/LOGNOW.TXT
  inkpeek show --html /bbs/lord/LOGNOW.TXT > /var/www/lord/today.html
  inkpeek -C /bbs post tavern --as Violet 'The bar opens at noon!'
)";
#endif

// Written by hand, not built from kOptions, so a change to an option's name, value or scope has to
// be made here as well. Only the examples differ by platform.
std::string HelpText() {
  return R"(Usage: inkpeek [-C DIR] [-g N]
       inkpeek [-C DIR] [-g N] show [--color[=WHEN]] [--cp437 | --html] FILE...
       inkpeek [-C DIR] [-g N] post BOARD [--as NAME] [--garden] [--cp437] MESSAGE|-

L.O.R.D. Inkpeek: the sysop's window into a Legend Of The Red Dragon game.
Without a command it runs full screen on the terminal and reads INKPEEK.CFG
in the working directory.

Options:
  -C, --directory=DIR  run as if started in DIR: its INKPEEK.CFG, and game
                       paths and FILEs relative to it
  -g, --game=N         make game N (1, 2 or 3) of INKPEEK.CFG the current
                       game instead of game 1
  -h, --help           print this help and exit
  -V, --version        print the version and exit
  --                   end of the options: what follows is a FILE, a BOARD
                       or a MESSAGE even when it begins with '-'

Commands:
  show FILE...         write game texts with their colour codes to standard
                       output: colours on a terminal, plain text elsewhere;
                       tavern, inn, garden, lognow and dirt (or their file
                       names) are those of the current game
      --color[=WHEN]   colours auto (on a terminal), always or never
      --cp437          code page 437 bytes and CR LF line ends, for a BBS
                       that sends .ANS files as they are
      --html           one stand-alone HTML page with the same colours
  post BOARD MESSAGE   post to the tavern, inn or garden of the current game,
                       as a post made on the screen; a MESSAGE of - is one
                       line read from standard input
      --as=NAME        the sender: one of the game's characters (Aladdin,
                       Seth Able, ...) or any name of up to 30 characters;
                       without it, the sysop's name from INKPEEK.CFG
      --garden         the garden's one-line format (only with garden)
      --cp437          NAME and MESSAGE are code page 437 bytes, not UTF-8

Examples:
)" + std::string(kExamples) +
         R"(
Exit status: 0 when all went well, 1 when something failed (the reason is on
standard error), 2 for a bad command line.
)";
}

// Has no newline at its end, unlike the help and version texts.
std::string UsageLine() {
  return "Usage: inkpeek [-C DIR] [-g N] [show [--html|--cp437] FILE... | post BOARD [--as NAME] "
         "MESSAGE] (inkpeek --help tells more)";
}

std::string VersionText() {
  return std::string("inkpeek (") + kProgramTitle + ") " + kProgramVersion + "\n";
}

// A backslash is a Windows path's separator and is shown as typed there; elsewhere it is doubled
// so that it does not pass for the start of an escaped byte.
#ifdef _WIN32
constexpr bool kBackslashAsIs = true;
#else
constexpr bool kBackslashAsIs = false;
#endif

// Each round removes at least one byte, so the loop ends on malformed input too. A refused
// character loses only its first byte per round; U+200E thus comes out as \xE2\x80\x8E.
std::string Printable(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    char32_t ch = 0;
    const std::size_t len = DecodeUtf8(text, ch);
    // Controls, and the marks that turn the direction of the text around it.
    const bool control = IsControlCharacter(ch) || ch == 0x200E || ch == 0x200F ||
                         (ch >= 0x2028 && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
    if (len > 0 && !control && (ch != '\\' || kBackslashAsIs)) {
      out.append(text.substr(0, len));
      text.remove_prefix(len);
      continue;
    }
    // Reached with a backslash only where kBackslashAsIs is false.
    if (text[0] == '\\') {
      out += "\\\\";
    } else {
      // Holds four characters and the closing zero. Without the cast, a byte such as 0xC3 would be
      // negative where char is signed and would be cut off to \xFF.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[0]));
      out += hex;
    }
    text.remove_prefix(1);
  }
  return out;
}

}  // namespace inkpeek
