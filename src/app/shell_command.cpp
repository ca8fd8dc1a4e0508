/*
 * Carries out the command line up to the point where the full screen would take over.
 * RunShellCommand parses the arguments, answers help and version at once, changes directory, loads
 * the configuration, and then runs Show or PostFromShell or returns with runScreen set. Output and
 * messages pass through the ShellIo callbacks. The directory change must precede the
 * configuration, because INKPEEK.CFG is looked for in the working directory.
 */
#include "app/shell_command.h"

#include <cstring>

#include "app/command_line.h"
#include "app/post_command.h"
#include "app/show_command.h"
#include "config/config_file.h"
#include "host/files.h"

namespace inkpeek {
namespace {

constexpr int kFailure = 1;
constexpr int kBadCommandLine = 2;

ShellOutcome Exit(int code) {
  ShellOutcome outcome;
  outcome.exitCode = code;
  return outcome;
}

ShellOutcome Fail(const ShellIo& io, const std::string& message) {
  io.err("inkpeek: " + message);
  return Exit(kFailure);
}

ShellOutcome Print(const ShellIo& io, const std::string& text) {
  if (io.out(text)) return Exit(0);
  return Fail(io, "standard output: write error");
}

// A game text named by its word or bare file name ("tavern", "lognow.txt") is the current
// game's; every other FILE is a path as given.
std::string ShowPath(const std::string& file, const config::ProgramConfig& config,
                     bool configPresent, int game) {
  // Without a configuration or a directory for the game, the word stays an ordinary path. With
  // both, "tavern" for game 2 is looked up under Games[1].Path.
  const std::string_view text = GameTextFileName(file);
  if (text.empty() || !configPresent) return file;
  const std::string& dir = config.Games[static_cast<std::size_t>(game - 1)].Path.str();
  if (dir.empty()) return file;
  config::Session session;
  session.CurrentGameDir = dir;
  return config::GameFile(session, text);
}

ShellOutcome Show(const CommandLine& line, const ShellIo& io, const config::ProgramConfig& config,
                  bool configPresent) {
  ShowRequest request;
  for (const std::string& file : line.files) {
    request.files.push_back(ShowPath(file, config, configPresent, line.game != 0 ? line.game : 1));
  }
  request.cp437 = line.cp437;
  // HTML outranks the colour choice. kAlways gives ANSI codes even into a pipe, while kAuto leaves
  // the decision to AutoColour.
  if (line.html) {
    request.form = render::TextForm::kHtml;
  } else if (line.colour == ColourWhen::kAlways ||
             (line.colour == ColourWhen::kAuto &&
              AutoColour(io.outIsTerminal, io.noColour, io.term))) {
    request.form = render::TextForm::kAnsi;
  } else {
    request.form = render::TextForm::kPlain;
  }
  // Has to be told before ShowFiles writes its first byte. HTML is left out because ShowFiles
  // ignores cp437 for it.
  if (request.cp437 && request.form != render::TextForm::kHtml && io.outIsCp437) io.outIsCp437();
  std::vector<std::string> errors;
  const bool shown = ShowFiles(request, io.out, errors);
  for (const std::string& error : errors) io.err("inkpeek: show: " + error);
  return Exit(shown ? 0 : kFailure);
}

// `-` as the message: one line from standard input, its line end dropped.
bool MessageFromInput(const ShellIo& io, std::string& message, std::string& problem) {
  // Far more than any board takes, so that a message too long is still told as such.
  constexpr std::size_t kMost = 4096;
  // Asks for one byte over the limit: 4097 bytes back prove the input too long, where a read of
  // 4096 could not tell a full message from a cut one. An unset reader counts as a read error.
  const std::optional<std::string> read = io.in ? io.in(kMost + 1) : std::nullopt;
  if (!read) {
    problem = "standard input: read error";
    return false;
  }
  if (read->size() > kMost) {
    problem = "standard input: the message is longer than " + std::to_string(kMost) + " bytes";
    return false;
  }
  message = *read;
  // The \n goes first because in "hi\r\n" it hides the \r. One line end is dropped, so "hi\n\n"
  // keeps a \n and is refused below. Empty input passes as an empty message, which PostFromShell
  // refuses.
  if (message.ends_with('\n')) message.pop_back();
  if (message.ends_with('\r')) message.pop_back();
  if (message.find_first_of("\r\n") != std::string::npos) {
    problem = "standard input: the message takes one line";
    return false;
  }
  return true;
}

}  // namespace

bool AutoColour(bool outIsTerminal, const char* noColour, const char* term) {
  if (!outIsTerminal) return false;
  if (noColour != nullptr && *noColour != '\0') return false;
  // An unset TERM does not rule colours out; the one value that does is "dumb".
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

ShellOutcome RunShellCommand(const std::vector<std::string>& args, const ShellIo& io) {
  const ParsedCommandLine parsed = ParseCommandLine(args);
  if (!parsed.error.empty()) {
    io.err("inkpeek: " + parsed.error);
    io.err(UsageLine());
    return Exit(kBadCommandLine);
  }
  const CommandLine& line = parsed.line;
  // Answered before -C is followed, so help and version work even when that directory does not
  // exist.
  if (line.command == Command::kHelp) return Print(io, HelpText());
  if (line.command == Command::kVersion) return Print(io, VersionText());

  if (line.directory) {
    std::string reason;
    if (!host::ChangeDirectory(*line.directory, reason)) {
      return Fail(io, "-C " + Printable(*line.directory) + ": " + Printable(reason));
    }
  }

  const bool configPresent = config::ConfigPresent();
  config::ProgramConfig config;
  // An unreadable file gives a non-zero number and empty fields; post stops on it, while show can
  // still print files given by path.
  const int configError = config::LoadConfig(config);
  // A post needs the sysop's name and the game's path; the screen says it itself.
  if (configError != 0 && line.command == Command::kPost)
    return Fail(io, "post: " + host::SayIoError(config::kConfigFileName, configError));
  // 0 means no --game. The check covers show, post and the screen alike; without the option they
  // take game 1, and no directory is demanded here.
  if (line.game != 0) {
    const std::string option = "--game " + std::to_string(line.game) + ": ";
    if (!configPresent) return Fail(io, option + "no INKPEEK.CFG in the working directory");
    if (!config::GamePathSet(config.Games[static_cast<std::size_t>(line.game - 1)].Path)) {
      return Fail(io,
                  option + "INKPEEK.CFG has no directory for game " + std::to_string(line.game));
    }
  }

  switch (line.command) {
    case Command::kShow:
      return Show(line, io, config, configPresent);
    case Command::kPost: {
      PostRequest request;
      request.board = line.board;
      request.game = line.game != 0 ? line.game : 1;
      request.sender = line.sender;
      request.message = line.message;
      if (line.message == "-") {
        std::string problem;
        if (!MessageFromInput(io, request.message, problem)) return Fail(io, "post: " + problem);
      }
      request.cp437 = line.cp437;
      const std::string problem = PostFromShell(request, config, configPresent);
      if (!problem.empty()) return Fail(io, "post: " + problem);
      return Exit(0);
    }
    default: {
      ShellOutcome outcome;
      outcome.runScreen = true;
      outcome.startGame = line.game != 0 ? line.game : 1;
      return outcome;
    }
  }
}

}  // namespace inkpeek
