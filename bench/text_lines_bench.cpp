// How long indexing the lines of a 5 MB daily log takes, in each kind of line end: CR LF as the
// game writes it, LF alone as a Unix tool saves it, CR alone. Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_data.h"
#include "host/text_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string WithLineEnds(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

struct Figures {
  std::size_t lines = 0;
  double bestMs = 0;
  double medianMs = 0;
};

Figures Measure(const std::string& text, int rounds) {
  std::vector<double> ms;
  Figures f;
  for (int i = 0; i < rounds; ++i) {
    std::string copy = text;  // IndexTextLines takes the text over
    const auto start = Clock::now();
    const inkpeek::host::TextLines index = inkpeek::host::IndexTextLines(std::move(copy), 100);
    const auto end = Clock::now();
    f.lines = index.size();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  f.bestMs = ms.front();
  f.medianMs = ms[ms.size() / 2];
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const std::vector<std::string> log = inkpeek::bench::MakeLogLinesOfSize(5 * 1024 * 1024);
  struct Kind {
    const char* name;
    std::string end;
  };
  const Kind kinds[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
  std::printf("Indexing a daily log of %zu lines, best and median of %d rounds\n", log.size(),
              rounds);
  std::printf("%-8s %12s %10s %10s %10s\n", "ends", "bytes", "lines", "best ms", "median ms");
  for (const Kind& k : kinds) {
    const std::string text = WithLineEnds(log, k.end);
    const Figures f = Measure(text, rounds);
    std::printf("%-8s %12zu %10zu %10.2f %10.2f\n", k.name, text.size(), f.lines, f.bestMs,
                f.medianMs);
  }
  return 0;
}
