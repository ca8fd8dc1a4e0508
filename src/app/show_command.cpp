#include "app/show_command.h"

#include <memory>

#include "app/command_line.h"
#include "host/files.h"
#include "host/io_error.h"
#include "viewer/text_viewer.h"

namespace inkpeek {
namespace {

// Output goes out in pieces of about this size, so a big log is not held twice.
constexpr std::size_t kChunk = 64 * 1024;

// Why `file` cannot be shown; empty when it was opened into `reader`.
std::string Open(const std::string& file, std::unique_ptr<host::FileReader>& reader) {
  switch (host::KindOf(file)) {
    case host::FileKind::kMissing:
      return "no such file";
    case host::FileKind::kDirectory:
      return "is a directory";
    case host::FileKind::kOther:
      // A FIFO could hang the read and a device never end it.
      return "not a regular file (a FIFO, a device or a socket)";
    case host::FileKind::kRegular:
      break;
  }
  try {
    reader = std::make_unique<host::FileReader>(file);
  } catch (const host::IoError& error) {
    return host::IoErrorReason(error.code);
  }
  return "";
}

}  // namespace

bool ShowFiles(const ShowRequest& request, const std::function<bool(std::string_view)>& out,
               std::vector<std::string>& errors) {
  // Every file is opened before anything is written; each is then read a piece at a time, so
  // that a log of any size goes out without being held.
  std::vector<std::unique_ptr<host::FileReader>> readers(request.files.size());
  bool openedAll = true;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const std::string problem = Open(request.files[i], readers[i]);
    if (problem.empty()) continue;
    errors.push_back(Printable(request.files[i]) + ": " + problem);
    openedAll = false;
  }
  if (!openedAll) return false;

  const bool html = request.form == render::TextForm::kHtml;
  render::TextExport writer(request.form, request.cp437 && !html);
  std::string buffer;
  bool written = true;
  const auto flush = [&](bool always) {
    if (!written || (!always && buffer.size() < kChunk)) return;
    if (!buffer.empty() && !out(buffer)) written = false;
    buffer.clear();
  };

  if (html) {
    std::string title;
    for (const std::string& file : request.files) {
      if (!title.empty()) title += ", ";
      title += Printable(host::LastComponent(file));
    }
    buffer += render::HtmlPageStart(title);
  }
  const host::LineSplitter::Each addLine = [&](std::string_view line) {
    writer.AddLine(line, buffer);
    flush(false);
  };
  std::string piece(kChunk, '\0');
  for (std::size_t i = 0; i < readers.size() && written; ++i) {
    writer.StartText();
    if (html) buffer += render::HtmlTextStart();
    host::LineSplitter lines(viewer::kViewLineMax);
    try {
      for (std::uint64_t offset = 0; written;) {
        const std::size_t got = readers[i]->ReadAt(offset, piece.data(), piece.size());
        if (got == 0) break;
        lines.Feed(std::string_view(piece.data(), got), addLine);
        offset += got;
      }
    } catch (const host::IoError& error) {
      flush(true);
      errors.push_back(Printable(request.files[i]) + ": " + host::IoErrorReason(error.code));
      return false;
    }
    lines.Finish(addLine);
    if (html) buffer += render::HtmlTextEnd();
  }
  if (html) buffer += render::HtmlPageEnd();
  flush(true);
  if (!written) errors.push_back("standard output: write error");
  return written;
}

}  // namespace inkpeek
