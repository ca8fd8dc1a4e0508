/*
 * Checks the command-line parser and the texts that go with it by feeding in argument lists and
 * comparing what comes back. Accepted lists are paired with the whole CommandLine they should
 * give, built by small helpers that start from a default object and set a few fields. Refused
 * lists are paired with a piece of the expected error, and the error is also scanned for control
 * bytes. The last test replaces the tables with a sweep over all 256 byte values. Nothing here
 * opens a file or runs a command, so names such as a.txt or /bbs need not exist.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inkpeek {
namespace {

using Args = std::vector<std::string>;

// The command field is left at its default, which is what a command line without a command word
// must give. Game 0 means that no -g was given, since the parser refuses a typed 0.
CommandLine Screen(int game = 0, std::optional<std::string> dir = std::nullopt) {
  CommandLine line;
  line.directory = std::move(dir);
  line.game = game;
  return line;
}

// The defaults stand for options not typed, so a row spells out only what differs. An explicit
// --colour=auto therefore expects the same result as no colour option.
CommandLine Show(Args files, bool html = false, ColourWhen colour = ColourWhen::kAuto,
                 bool cp437 = false) {
  CommandLine line;
  line.command = Command::kShow;
  line.files = std::move(files);
  line.html = html;
  line.colour = colour;
  line.cp437 = cp437;
  return line;
}

// An absent sender and an empty one are different results: without --as the field is nullopt,
// while --as= gives an empty string. A row for the latter must pass "" explicitly.
CommandLine Post(Board board, std::string message, std::optional<std::string> sender = {},
                 bool cp437 = false) {
  CommandLine line;
  line.command = Command::kPost;
  line.board = board;
  // The flag follows from the board, not from --garden having been typed. The rows with and
  // without that option thus expect equal results for the garden, and other boards expect false.
  line.garden = board == Board::kGarden;
  line.message = std::move(message);
  line.sender = std::move(sender);
  line.cp437 = cp437;
  return line;
}

// For commands that end parsing at once. The other fields keep their defaults, so an option taken
// from the words after --help would show up as a difference.
CommandLine Only(Command command) {
  CommandLine line;
  line.command = command;
  return line;
}

// The arguments exclude the program's name: an empty list is the program started with nothing
// after it.
struct GoodCase {
  Args args;
  CommandLine expected;
};

TEST(CommandLineTest, GoodCommandLines) {
  // Expected result of the last row, which puts options before the command, between it and its
  // board, and after the board. Post has no parameters for directory and game, so they are set by
  // hand.
  CommandLine withDirAndGame = Post(Board::kInn, "msg", "Bob");
  withDirAndGame.directory = "/bbs";
  withDirAndGame.game = 2;
  const GoodCase cases[] = {
      {{}, Screen()},
      {{"-h"}, Only(Command::kHelp)},
      {{"--help"}, Only(Command::kHelp)},
      {{"-V"}, Only(Command::kVersion)},
      {{"--version"}, Only(Command::kVersion)},
      // --help and --version act where they stand: what follows is not looked at.
      {{"--help", "--no-such-option", "show"}, Only(Command::kHelp)},
      {{"-hV"}, Only(Command::kHelp)},
      {{"-V", "-h"}, Only(Command::kVersion)},
      {{"-C", "dir"}, Screen(0, "dir")},
      {{"-Cdir"}, Screen(0, "dir")},
      {{"--directory", "dir"}, Screen(0, "dir")},
      {{"--directory=dir with blanks"}, Screen(0, "dir with blanks")},
      {{"-C", "-g"}, Screen(0, "-g")},  // a value is taken as it is
      {{"-C", "a", "-C", "b"}, Screen(0, "b")},
      {{"-g", "1"}, Screen(1)},
      {{"-g2"}, Screen(2)},
      {{"--game", "3"}, Screen(3)},
      {{"--game=2"}, Screen(2)},
      {{"show", "a.txt", "b.txt"}, Show({"a.txt", "b.txt"})},
      {{"show", "--html", "f"}, Show({"f"}, true)},
      {{"--html", "show", "f"}, Show({"f"}, true)},
      {{"show", "f", "--html"}, Show({"f"}, true)},
      {{"show", "--color", "f"}, Show({"f"}, false, ColourWhen::kAlways)},
      {{"show", "--color=always", "f"}, Show({"f"}, false, ColourWhen::kAlways)},
      {{"show", "--color=never", "f"}, Show({"f"}, false, ColourWhen::kNever)},
      {{"show", "--colour=auto", "f"}, Show({"f"})},
      // The value of --color goes after '='; a word after it is a FILE.
      {{"show", "--color", "never"}, Show({"never"}, false, ColourWhen::kAlways)},
      {{"show", "--cp437", "--color=always", "f"}, Show({"f"}, false, ColourWhen::kAlways, true)},
      {{"show", "--", "-f", "--html"}, Show({"-f", "--html"})},
      {{"show", "-"}, Show({"-"})},
      {{"post", "tavern", "Hello"}, Post(Board::kTavern, "Hello")},
      {{"post", "TAVERN", "Hello"}, Post(Board::kTavern, "Hello")},
      {{"post", "darkbar.txt", "Hello"}, Post(Board::kTavern, "Hello")},
      {{"post", "inn", "Hello"}, Post(Board::kInn, "Hello")},
      {{"post", "BAR.TXT", "Hello"}, Post(Board::kInn, "Hello")},
      {{"post", "garden", "Hello"}, Post(Board::kGarden, "Hello")},
      {{"post", "Garden.Txt", "--garden", "Hello"}, Post(Board::kGarden, "Hello")},
      {{"post", "tavern", "--as", "Seth Able", "Hi"}, Post(Board::kTavern, "Hi", "Seth Able")},
      {{"post", "--as=", "tavern", "Hi"}, Post(Board::kTavern, "Hi", "")},
      {{"post", "tavern", "--", "-5 gold, --as nobody"},
       Post(Board::kTavern, "-5 gold, --as nobody")},
      {{"post", "--cp437", "inn", "\x82t\x82"}, Post(Board::kInn, "\x82t\x82", {}, true)},
      {{"-C", "/bbs", "post", "-g", "2", "inn", "--as", "Bob", "msg"}, withDirAndGame},
  };
  for (const GoodCase& c : cases) {
    std::string shown;
    // Brackets keep the word boundaries visible: {"-C", "dir"} is traced as [-C][dir] and
    // {"-Cdir"} as [-Cdir], two inputs that expect the same result.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.error, "");
    // Compares with == inside EXPECT_TRUE, so a failure prints no field values; the trace above is
    // what identifies the row.
    EXPECT_TRUE(parsed.line == c.expected);
  }
}

struct BadCase {
  Args args;
  // Matched as a substring, so wording around it may change without breaking the row.
  std::string errorPart;  // the message names what is wrong
};

TEST(CommandLineTest, BadCommandLinesSayWhatIsWrongInOnePrintableLine) {
  const BadCase cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"--HELP"}, "unknown option '--HELP'"},
      {{"--help=yes"}, "'--help' takes no value"},
      {{"--garden=1", "post", "garden", "x"}, "'--garden' takes no value"},
      {{"-C"}, "'-C' needs a value"},
      {{"--directory"}, "'--directory' needs a value"},
      {{"-C", ""}, "'-C' needs a directory"},
      {{"--directory="}, "'--directory' needs a directory"},
      {{"-g"}, "'-g' needs a value"},
      {{"--game"}, "'--game' needs a value"},
      {{"-g", "0"}, "no game '0'"},
      {{"-g", "4"}, "no game '4'"},
      {{"-g", "02"}, "no game '02'"},
      {{"-g", "1 "}, "no game '1 '"},
      {{"--game="}, "no game ''"},
      {{"-g", "two"}, "no game 'two'"},
      {{"-g", "\x1b]0;owned\x07\xff"}, "no game '\\x1B]0;owned\\x07\\xFF'"},
      {{"-\x1b"}, "unknown option '-\\x1B'"},
      {{"--\x9b"
        "31m"},
       "unknown option '--\\x9B31m'"},
      {{"--\xc2\x9b"
        "31m"},
       "unknown option '--\\xC2\\x9B31m'"},  // C1 CSI in UTF-8
      {{"--a\xe2\x80\xae"
        "b"},
       "unknown option '--a\\xE2\\x80\\xAEb'"},  // direction mark
      {{"-"}, "unknown command '-'"},
      {{"view"}, "unknown command 'view'"},
      {{"--", "-h"}, "unknown command '-h'"},
      {{"show"}, "show needs at least one FILE"},
      {{"show", "--html"}, "show needs at least one FILE"},
      {{"show", "-x", "f"}, "unknown option '-x'"},
      {{"show", "--color=sometimes", "f"}, "'sometimes' is not auto, always or never"},
      {{"show", "--html", "--cp437", "f"}, "--html and --cp437 do not go together"},
      {{"--html"}, "'--html' goes only with show"},
      {{"--color", "post", "inn", "x"}, "'--color' goes only with show"},
      {{"show", "--as", "Bob", "f"}, "'--as' goes only with post"},
      {{"show", "--garden", "f"}, "'--garden' goes only with post"},
      {{"--cp437"}, "'--cp437' goes only with show or post"},
      {{"post"}, "post needs a BOARD and a MESSAGE"},
      {{"post", "tavern"}, "post needs a BOARD and a MESSAGE"},
      {{"post", "tavern", "two", "words"}, "put the message in quotes"},
      {{"post", "pub", "Hi"}, "no board 'pub'"},
      {{"post", "DARKBAR", "Hi"}, "no board 'DARKBAR'"},
      {{"post", "tavern", "--garden", "Hi"}, "--garden goes only with the garden board"},
      {{"post", "tavern", "Hi", "--as"}, "'--as' needs a value"},
  };
  for (const BadCase& c : cases) {
    std::string shown;
    // Some of these arguments hold escape sequences. They are escaped here so that a failing row
    // does not send them raw to the terminal running the tests.
    for (const std::string& a : c.args) shown += "[" + Printable(a) + "]";
    SCOPED_TRACE(shown);
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
    for (const char ch : parsed.error) {
      // Plain char may be signed, and a byte such as 0xC3 would then be negative and fail the >=
      // 0x20 test. Bytes from 0x80 up pass, as they occur in UTF-8 text; a newline, 0x0A, fails,
      // which holds the message to one line.
      const auto byte = static_cast<unsigned char>(ch);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte in " << Printable(parsed.error);
    }
  }
}

TEST(CommandLineTest, PrintableKeepsCharactersAndEscapesTheRest) {
  // Input and exact output. The row with a NUL gives its length, 5, because a string built from
  // the bare literal would stop after "nul". Bytes that form no acceptable character are escaped
  // one by one, so a three-byte surrogate yields three \x groups.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9 \xe2\x96\x91", "caf\xc3\xa9 \xe2\x96\x91"},
#ifdef _WIN32
      {"C:\\No Such Dir", "C:\\No Such Dir"},  // a path's separator, shown as typed
#else
      {"a\\b", "a\\\\b"},
#endif
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b[2J\x07\x7f", "\\x1B[2J\\x07\\x7F"},
      {"\xc3", "\\xC3"},                    // cut short
      {"\xc0\xaf", "\\xC0\\xAF"},           // not the shortest form
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xe2\x80\xa8", "\\xE2\\x80\\xA8"},  // line separator
  };
  // Prints the expected, already escaped text on failure, not the raw input.
  for (const auto& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.out;
}

TEST(CommandLineTest, HelpNamesEveryOptionAndCommand) {
  const std::string help = HelpText();
  // The entry "--  " ends in two blanks so that it matches the bare -- in the list and not the
  // start of a long option such as --help.
  for (const char* word :
       {"-C, --directory=DIR", "-g, --game=N", "-h, --help", "-V, --version", "--  ",
        "show FILE...", "--color[=WHEN]", "--cp437", "--html", "post BOARD MESSAGE", "--as=NAME",
        "--garden", "tavern, inn or garden", "Exit status"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(help.back(), '\n');
  EXPECT_EQ(UsageLine().find('\n'), std::string::npos);
}

// Every byte as an option's value or an option's name: a game only for 1-3, and every message
// printable.
TEST(CommandLineTest, OptionValuesOfAnyBytes) {
  // ASSERT_TRUE returns only from this lambda: the first bad byte ends the scan of one message,
  // and the sweep goes on.
  const auto expectPrintable = [](const std::string& error) {
    for (const char ch : error) {
      const auto byte = static_cast<unsigned char>(ch);
      ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << Printable(error);
    }
  };
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    // Built by count and character, so byte 0 also gives a string of length one.
    const std::string one(1, static_cast<char>(b));
    const ParsedCommandLine game = ParseCommandLine({"--game", one});
    if (b >= '1' && b <= '3') {
      EXPECT_EQ(game.error, "");
      // The digit's code becomes its number: for '2', 50 - 48 = 2.
      EXPECT_EQ(game.line.game, b - '0');
    } else {
      EXPECT_NE(game.error, "");
      expectPrintable(game.error);
    }
    // The byte sits inside the name, so no value of it forms a known option. With '=' the name
    // ends early, leaving --x with the value y, which is still unknown.
    const ParsedCommandLine name = ParseCommandLine({"--x" + one + "y"});
    EXPECT_NE(name.error, "");
    expectPrintable(name.error);
    // Values that are not checked here (a directory, a name, a message) are kept byte for byte.
    const ParsedCommandLine post =
        ParseCommandLine({"-C", one + "d", "post", "inn", "--as", one, one});
    // Holds for '-' too: a lone - is an ordinary word, not an option, so it can be the message.
    EXPECT_EQ(post.error, "");
    // Comparing the optional directly with a string makes a missing directory count as unequal,
    // with no need to test for it first.
    EXPECT_EQ(post.line.directory, one + "d");
    EXPECT_EQ(post.line.sender, one);
    EXPECT_EQ(post.line.message, one);
  }
}

}  // namespace
}  // namespace inkpeek
