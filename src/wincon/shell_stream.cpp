#include "wincon/shell_stream.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "host/windows/wide.h"
#include "screen/cp437.h"

namespace inkpeek::wincon {
namespace {

// One console write at most this many UTF-16 units: older consoles refuse much bigger ones.
constexpr std::size_t kConsolePiece = 16 * 1024;

// How many bytes at the end of `bytes` begin a UTF-8 character that is not complete yet.
std::size_t IncompleteTail(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: the lead is further back
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

std::wstring FromUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int wideSize = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  if (wideSize <= 0) return {};
  std::wstring out(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, out.data(), wideSize);
  return out;
}

// Code page 437 text for the console: ASCII (the colours' escapes and the line ends among it)
// as it is, the PC's letters, shades and boxes by their glyphs.
std::wstring FromCp437(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    const char32_t ch = b < 0x80 ? b : Cp437ToUnicode(b);
    // Every glyph of the code page is in the Basic Multilingual Plane.
    out += static_cast<wchar_t>(ch);
  }
  return out;
}

}  // namespace

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(host::windows::Narrow(argv[i]));
  LocalFree(argv);
  return args;
}

ShellStream::ShellStream(Which which) : which_(which) {
  HANDLE h = GetStdHandle(which == Which::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    console_ = h;
    savedMode_ = mode;
  } else if (which == Which::kOutput) {
    // The text carries its own line ends (CR LF with --cp437): the C library adds none.
    _setmode(_fileno(stdout), _O_BINARY);
  }
}

ShellStream::~ShellStream() {
  if (console_ == nullptr) return;
  if (!carry_.empty()) {
    const std::string rest = std::move(carry_);
    carry_.clear();
    ToConsole(rest);
  }
  if (modeChanged_) SetConsoleMode(console_, savedMode_);
}

bool ShellStream::Write(std::string_view bytes) {
  if (console_ != nullptr) return ToConsole(bytes);
  std::FILE* file = which_ == Which::kOutput ? stdout : stderr;
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

void ShellStream::WriteLine(std::string_view line) {
  if (console_ != nullptr) {
    ToConsole(std::string(line) + "\r\n");
    return;
  }
  // Redirected standard error stays in text mode: the C library writes the CR.
  std::fprintf(which_ == Which::kOutput ? stdout : stderr, "%.*s\n", static_cast<int>(line.size()),
               line.data());
}

bool ShellStream::Flush() {
  if (console_ != nullptr) return true;
  return std::fflush(which_ == Which::kOutput ? stdout : stderr) == 0;
}

bool ShellStream::ToConsole(std::string_view bytes) {
  if (!modeChanged_) {
    // Escape processing for the colours; the mode the sysop had comes back at the end.
    modeChanged_ = SetConsoleMode(console_, savedMode_ | ENABLE_PROCESSED_OUTPUT |
                                                ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
  std::wstring wide;
  if (cp437_) {
    wide = FromCp437(bytes);
  } else {
    std::string text = carry_;
    text.append(bytes);
    const std::size_t tail = IncompleteTail(text);
    carry_ = text.substr(text.size() - tail);
    text.resize(text.size() - tail);
    wide = FromUtf8(text);
  }
  std::size_t at = 0;
  while (at < wide.size()) {
    std::size_t piece = std::min(kConsolePiece, wide.size() - at);
    // A surrogate pair stays in one write.
    if (piece < wide.size() - at && wide[at + piece - 1] >= 0xD800 && wide[at + piece - 1] < 0xDC00)
      --piece;
    DWORD written = 0;
    if (!WriteConsoleW(console_, wide.data() + at, static_cast<DWORD>(piece), &written, nullptr) ||
        written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace inkpeek::wincon
