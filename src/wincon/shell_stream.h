#pragma once
// The commands run from the shell on Windows: the command line as the system holds it, and
// standard output and error as a console or a redirection takes them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace inkpeek::wincon {

// The arguments after the program's name, split as Windows programs split them, from the
// UTF-16 command line into the program's UTF-8.
std::vector<std::string> CommandLineArguments();

// One of the two output handles. On a console the text goes out as UTF-16 in few writes,
// with the console's escape processing turned on (for colour) from the first write until the
// stream ends; to a file or a pipe it goes out as the bytes themselves, standard output in
// binary mode so that no CR is added to a line end.
class ShellStream {
 public:
  enum class Which { kOutput, kError };
  explicit ShellStream(Which which);
  ~ShellStream();
  ShellStream(const ShellStream&) = delete;
  ShellStream& operator=(const ShellStream&) = delete;

  // What is written from now on is code page 437 bytes rather than UTF-8: a console shows
  // them by their glyphs.
  void SetCp437() { cp437_ = true; }
  bool Write(std::string_view bytes);
  // Standard error's lines: a line end added as Windows programs write one.
  void WriteLine(std::string_view line);
  // Writes out what is held; false when that fails.
  bool Flush();

 private:
  bool ToConsole(std::string_view bytes);

  Which which_;
  void* console_ = nullptr;  // the console's handle; null when the stream is redirected
  std::uint32_t savedMode_ = 0;
  bool modeChanged_ = false;
  bool cp437_ = false;
  std::string carry_;  // the start of a UTF-8 character that the next write completes
};

}  // namespace inkpeek::wincon
