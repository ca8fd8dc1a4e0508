#pragma once
// inkpeek show: game texts written to standard output with their colours, read by the same
// text rules as the viewer.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/text_export.h"

namespace inkpeek {

struct ShowRequest {
  std::vector<std::string> files;  // host paths as given on the command line
  render::TextForm form = render::TextForm::kPlain;
  bool cp437 = false;
};

// Reads every file first; when one cannot be read (missing, a directory, a FIFO, a device, a
// read error) nothing is written, each such file gets one line in `errors`, and the result is
// false. Otherwise the texts go to `out` one after another (one HTML page for all of them), and
// the result is whether every write succeeded; a failed write adds a line to `errors`.
bool ShowFiles(const ShowRequest& request, const std::function<bool(std::string_view)>& out,
               std::vector<std::string>& errors);

}  // namespace inkpeek
