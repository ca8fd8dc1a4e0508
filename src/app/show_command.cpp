#include "app/show_command.h"

#include "app/command_line.h"
#include "host/files.h"
#include "host/io_error.h"
#include "viewer/text_viewer.h"

namespace inkpeek {
namespace {

// Output goes out in pieces of about this size, so a big log is not held twice.
constexpr std::size_t kChunk = 64 * 1024;

// Why `file` cannot be shown; empty when it was read into `text`.
std::string Read(const std::string& file, host::TextLines& text) {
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
    text = host::ReadTextLineIndex(file, viewer::kViewLineMax);
  } catch (const host::IoError& error) {
    return host::IoErrorReason(error.code);
  }
  return "";
}

}  // namespace

bool ShowFiles(const ShowRequest& request, const std::function<bool(std::string_view)>& out,
               std::vector<std::string>& errors) {
  std::vector<host::TextLines> texts(request.files.size());
  bool readAll = true;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const std::string problem = Read(request.files[i], texts[i]);
    if (problem.empty()) continue;
    errors.push_back(Printable(request.files[i]) + ": " + problem);
    readAll = false;
  }
  if (!readAll) return false;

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
  for (const host::TextLines& text : texts) {
    writer.StartText();
    if (html) buffer += render::HtmlTextStart();
    for (std::size_t line = 0; line < text.size() && written; ++line) {
      writer.AddLine(text[line], buffer);
      flush(false);
    }
    if (html) buffer += render::HtmlTextEnd();
  }
  if (html) buffer += render::HtmlPageEnd();
  flush(true);
  if (!written) errors.push_back("standard output: write error");
  return written;
}

}  // namespace inkpeek
