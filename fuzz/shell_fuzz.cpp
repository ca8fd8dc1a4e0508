// What a scheduled job or a shell hands the program: the first byte picks the reader.
//   even: the rest is a command line, its arguments split at NUL bytes; a refused one must say
//     why in a printable line, an accepted one must name a command.
//   odd: the rest is a game text, written in every output form; nothing but line ends and the
//     writer's own colour sequences may be a control byte, and UTF-8 output must be UTF-8 with
//     no C1 control. The same bytes as a post's message from the command line (UTF-8 and code
//     page 437) are either refused or free of control bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/post_command.h"
#include "render/text_export.h"
#include "screen/cp437.h"

namespace {

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

void CheckCommandLine(std::string_view bytes) {
  std::vector<std::string> args;
  std::size_t pos = 0;
  while (pos <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('\0', pos), bytes.size());
    args.emplace_back(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
  const inkpeek::ParsedCommandLine parsed = inkpeek::ParseCommandLine(args);
  for (const char c : parsed.error)
    if (IsControl(static_cast<unsigned char>(c))) std::abort();
  if (parsed.error.empty() && parsed.line.command == inkpeek::Command::kShow &&
      parsed.line.files.empty()) {
    std::abort();
  }
  if (parsed.line.game < 0 || parsed.line.game > 3) std::abort();
}

void CheckOutput(const std::string& out, inkpeek::render::TextForm form, bool cp437) {
  std::string rest = out;
  if (form == inkpeek::render::TextForm::kAnsi) {
    std::vector<std::string> ours = {"\x1b[0m"};
    for (int colour = 0; colour < 16; ++colour)
      ours.push_back(inkpeek::render::AnsiColour(colour, cp437));
    for (const std::string& sequence : ours) {
      for (auto at = rest.find(sequence); at != std::string::npos; at = rest.find(sequence))
        rest.erase(at, sequence.size());
    }
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto byte = static_cast<unsigned char>(rest[i]);
    if (byte == '\n' || (byte == '\r' && cp437 && i + 1 < rest.size() && rest[i + 1] == '\n'))
      continue;
    if (IsControl(byte)) std::abort();
  }
  if (cp437) return;
  std::string_view text(rest);
  while (!text.empty()) {
    char32_t ch = 0;
    const std::size_t len = inkpeek::DecodeUtf8(text, ch);
    if (len == 0 || (ch >= 0x80 && ch < 0xA0)) std::abort();
    text.remove_prefix(len);
  }
}

void CheckText(std::string_view bytes) {
  using inkpeek::render::TextForm;
  const struct {
    TextForm form;
    bool cp437;
  } outputs[] = {{TextForm::kPlain, false},
                 {TextForm::kPlain, true},
                 {TextForm::kAnsi, false},
                 {TextForm::kAnsi, true},
                 {TextForm::kHtml, false}};
  for (const auto& o : outputs) {
    inkpeek::render::TextExport writer(o.form, o.cp437);
    writer.StartText();
    std::string out;
    // Lines of up to 100 bytes, as the viewer's reader hands them out.
    for (std::size_t pos = 0; pos < bytes.size(); pos += 100)
      writer.AddLine(bytes.substr(pos, 100), out);
    CheckOutput(out, o.form, o.cp437);
  }
  for (const bool cp437 : {false, true}) {
    std::string problem;
    const std::optional<std::string> text = inkpeek::BoardText(bytes, cp437, problem);
    if (!text) {
      if (problem.empty()) std::abort();
      continue;
    }
    for (const char c : *text)
      if (IsControl(static_cast<unsigned char>(c))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    CheckCommandLine(rest);
  } else {
    CheckText(rest);
  }
  return 0;
}
