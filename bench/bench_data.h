#pragma once
// Inputs for the benchmarks, made the same way on every run: a coloured daily log in the game's
// backtick codes and the same text with ANSI colours for a pager, a crowded game directory and a
// full player file.
#include <cstddef>
#include <string>
#include <vector>

namespace inkpeek::bench {

// Lines of a daily log in the game's style: names and news in colour codes, separators between
// entries, every line at most 79 columns wide so that nothing wraps. Line i is the same on
// every run.
std::vector<std::string> MakeLogLines(std::size_t count);

// As many log lines as it takes to reach `bytes` bytes of CR LF text.
std::vector<std::string> MakeLogLinesOfSize(std::size_t bytes);

// The log as the game writes it: backtick codes, CR LF line ends.
std::string GameText(const std::vector<std::string>& lines);

// The same visible text in the same colours as a pager shows it: each code becomes the ANSI
// foreground it stands for, LF line ends.
std::string AnsiText(const std::vector<std::string>& lines);

// `count` small files named like a game directory's clutter (MAIL, logs, backups).
void WriteManyFiles(const std::string& dir, int count);

// PLAYER.DAT with `count` players, handles with colour codes.
std::string MakeFullPlayerDat(int count);

// INKPEEK.CFG with game 1 in `gameDir`.
std::string MakeBenchConfig(const std::string& gameDir);

}  // namespace inkpeek::bench
