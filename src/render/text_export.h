#pragma once
// Game text with its colour codes written for other programs to show: a terminal or a BBS
// (ANSI colours), a plain text file, or a web page (HTML). Colours follow the viewer: light grey
// at the start of a text, each code sets the foreground and it carries over to later lines, the
// caret is no code. Every byte of the text goes out as its code page 437 glyph, so none reaches
// the output as a control character; the only control bytes written are our own colour
// sequences and line ends.
#include <string>
#include <string_view>

namespace inkpeek::render {

enum class TextForm { kPlain, kAnsi, kHtml };

class TextExport {
 public:
  // `cp437`: glyphs as code page 437 bytes and lines ending in CR LF (plain and ANSI only);
  // otherwise UTF-8 and LF.
  TextExport(TextForm form, bool cp437) : form_(form), cp437_(cp437) {}

  // A new text begins in light grey, as the viewer does.
  void StartText() { colour_ = kStartColour; }

  // Appends one line of the text (without its line end) and a line end to `out`.
  void AddLine(std::string_view line, std::string& out);

 private:
  static constexpr int kStartColour = 7;
  void AddPiece(std::string_view piece, std::string& out);

  TextForm form_;
  bool cp437_;
  int colour_ = kStartColour;
  int shown_ = -1;  // the colour the output is in, -1 its default
};

// The ANSI sequence that sets DOS colour `colour` (0-15) on black. For code page 437 output the
// bright half is bold with the dark colour, which every BBS terminal knows; for UTF-8 it is
// the terminal's own bright colour.
std::string AnsiColour(int colour, bool cp437);

// An HTML page: its head, with `title` (code page 437 bytes) escaped, the styles of the 16
// colours and a black body; then one <pre> block per text; then its end.
std::string HtmlPageStart(std::string_view title);
std::string HtmlTextStart();
std::string HtmlTextEnd();
std::string HtmlPageEnd();

// The colour of DOS colour `colour` (0-15) on a VGA screen, as "#RRGGBB".
const char* HtmlColour(int colour);

}  // namespace inkpeek::render
