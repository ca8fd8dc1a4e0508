#include "app/guarded_run.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "host/io_error.h"
#include "screen/ascii.h"

namespace inkpeek {
namespace {

// An exception's text may carry a file name from the game directory: only printable ASCII of
// it reaches the terminal, and not so much that the one line becomes a screenful.
std::string PrintableAscii(std::string_view text) {
  constexpr std::size_t kMaxChars = 200;
  std::string out;
  for (char c : text.substr(0, kMaxChars)) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x80 && !IsControlByte(byte) ? c : '?';
  }
  return out;
}

int Report(Terminal& terminal, std::FILE* err, const std::string& line, int code) {
  terminal.Restore();
  if (!line.empty()) {
    std::fprintf(err, "%s\n", line.c_str());
    std::fflush(err);
  }
  return code;
}

}  // namespace

int GuardedRun(Terminal& terminal, std::FILE* err, const std::function<int()>& body) {
  try {
    return body();
  } catch (const host::IoError& e) {
    return Report(terminal, err, "Runtime error " + std::to_string(e.code), e.code);
  } catch (const InputEnded& e) {
    return Report(terminal, err, "", e.exitCode);
  } catch (const std::bad_alloc&) {
    return Report(terminal, err, "inkpeek: out of memory", 1);
  } catch (const std::exception& e) {
    return Report(terminal, err, "inkpeek: internal error: " + PrintableAscii(e.what()), 1);
  } catch (...) {
    return Report(terminal, err, "inkpeek: internal error", 1);
  }
}

}  // namespace inkpeek
