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

// Opens every file first; when one cannot be opened (missing, a directory, a FIFO, a device,
// denied) nothing is written, each such file gets one line in `errors`, and the result is
// false. Otherwise the texts go to `out` one after another (one HTML page for all of them),
// read and written a piece at a time, and the result is whether every read and write
// succeeded; a failed one adds a line to `errors` (a read error after what was written).
bool ShowFiles(const ShowRequest& request, const std::function<bool(std::string_view)>& out,
               std::vector<std::string>& errors);

}  // namespace inkpeek
