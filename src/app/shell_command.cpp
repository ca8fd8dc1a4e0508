/*
 * Turns the program's arguments into a ShellOutcome: an exit code for work finished here, or a
 * request to run the full-screen program. RunShellCommand parses, answers help and version,
 * changes directory, loads the configuration, checks the chosen game and only then dispatches. A
 * problem on the way ends the run with one of the two failure codes.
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

ShellOutcome Show(const CommandLine& line, const ShellIo& io) {
  ShowRequest request;
  request.files = line.files;
  request.cp437 = line.cp437;
  // HTML is tested first, so the colour setting and the terminal have no say in it.
  if (line.html) {
    request.form = render::TextForm::kHtml;
  } else if (line.colour == ColourWhen::kAlways ||
             (line.colour == ColourWhen::kAuto &&
              AutoColour(io.outIsTerminal, io.noColour, io.term))) {
    request.form = render::TextForm::kAnsi;
  } else {
    request.form = render::TextForm::kPlain;
  }
  std::vector<std::string> errors;
  const bool shown = ShowFiles(request, io.out, errors);
  for (const std::string& error : errors) io.err("inkpeek: show: " + error);
  return Exit(shown ? 0 : kFailure);
}

}  // namespace

bool AutoColour(bool outIsTerminal, const char* noColour, const char* term) {
  if (!outIsTerminal) return false;
  if (noColour != nullptr && *noColour != '\0') return false;
  // An unset TERM counts as able to show colours; only the exact word "dumb" turns them off here.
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
  // Answered before -C and the configuration, so neither a bad directory nor an absent INKPEEK.CFG
  // can stop them.
  if (line.command == Command::kHelp) return Print(io, HelpText());
  if (line.command == Command::kVersion) return Print(io, VersionText());

  // Must come before the configuration is looked up, since INKPEEK.CFG is found relative to the
  // working directory.
  if (line.directory) {
    std::string reason;
    if (!host::ChangeDirectory(*line.directory, reason)) {
      return Fail(io, "-C " + Printable(*line.directory) + ": " + Printable(reason));
    }
  }

  // Asked separately because LoadConfig returns nothing and leaves the fields as they are when the
  // file does not exist.
  const bool configPresent = config::ConfigPresent();
  config::ProgramConfig config;
  config::LoadConfig(config);
  // Games count from 1 and 0 means that none was chosen, so --game 2 reads Games[1]; a number
  // above 3 would index past the array.
  if (line.game != 0) {
    const std::string option = "--game " + std::to_string(line.game) + ": ";
    if (!configPresent) return Fail(io, option + "no INKPEEK.CFG in the working directory");
    if (config.Games[static_cast<std::size_t>(line.game - 1)].Path.empty()) {
      return Fail(io,
                  option + "INKPEEK.CFG has no directory for game " + std::to_string(line.game));
    }
  }

  switch (line.command) {
    case Command::kShow:
      return Show(line, io);
    case Command::kPost: {
      PostRequest request;
      request.board = line.board;
      request.game = line.game != 0 ? line.game : 1;
      request.sender = line.sender;
      request.message = line.message;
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
