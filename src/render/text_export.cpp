/*
 * Turns lines of game text into plain text, ANSI-coloured text or HTML. A colour code only records
 * the wanted colour; the escape or span is written once text follows in a colour other than the
 * one already open, so repeated or unused codes add nothing. The wanted colour carries over to the
 * next line, while the open one is closed at each line end. The page functions supply the HTML
 * that goes around the lines.
 */
#include "render/text_export.h"

#include <array>
#include <cstdint>

#include "render/colour_text.h"
#include "screen/ascii.h"
#include "screen/cp437.h"
#include "screen/screen.h"

namespace inkpeek::render {
namespace {

constexpr std::array<const char*, 16> kVgaColours = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// The entity of a character that HTML would read as markup, or null.
const char* HtmlEntity(unsigned char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return nullptr;
  }
}

}  // namespace

void TextExport::AddLine(std::string_view line, std::string& out) {
  SplitWholeAtCodes(
      line, false, [&](std::string_view piece) { AddPiece(piece, out); },
      [&](int colour) { colour_ = colour; });
  // No colour runs past a line end: a terminal would paint the next line's blank with it.
  if (shown_ != -1) {
    if (form_ == TextForm::kAnsi) out += "\x1b[0m";
    if (form_ == TextForm::kHtml) out += "</span>";
    // -1 means no colour is open, so the next line's first text opens its colour again even if it
    // has not changed.
    shown_ = -1;
  }
  // HTML is written as UTF-8 with bare line feeds, whatever the CP437 setting.
  out += cp437_ && form_ != TextForm::kHtml ? "\r\n" : "\n";
}

void TextExport::AddPiece(std::string_view piece, std::string& out) {
  // The splitter hands over empty pieces, for example between two adjacent codes; they must not
  // open a colour.
  if (piece.empty()) return;
  if (shown_ != colour_) {
    if (form_ == TextForm::kAnsi) {
      out += AnsiColour(colour_, cp437_);
      shown_ = colour_;
    } else if (form_ == TextForm::kHtml) {
      // Closed before the next one opens, so spans never nest and the line end has just one to
      // close.
      if (shown_ != -1) out += "</span>";
      out += "<span class=\"c" + std::to_string(colour_) + "\">";
      shown_ = colour_;
    }
  }
  for (const char ch : piece) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (form_ == TextForm::kHtml) {
      if (const char* entity = HtmlEntity(byte)) {
        out += entity;
      } else {
        AppendUtf8(out, Cp437ToUnicode(byte));
      }
    } else if (cp437_) {
      // The bytes the PC shows as pictures are controls to everything else.
      out += IsControlByte(byte) ? Cp437ToAscii(byte) : ch;
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
}

std::string AnsiColour(int colour, bool cp437) {
  // The low three bits pick the table entry and bit 3 the brightness: colour 12 gives entry 4,
  // bright.
  const int ansi = kDosAnsiColour[static_cast<std::size_t>(colour & 0x07)];
  const bool bright = (colour & 0x08) != 0;
  // The leading 0 clears the bold that an earlier bright colour may have set, since no reset is
  // sent between colours within a line.
  std::string out = "\x1b[0;";
  if (bright)
    out += cp437 ? "1;3" : "9";
  else
    out += "3";
  out += std::to_string(ansi);
  out += ";40m";
  return out;
}

std::string HtmlPageStart(std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n"
      "<html>\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<title>";
  for (const char ch : title) {
    const auto byte = static_cast<unsigned char>(ch);
    if (const char* entity = HtmlEntity(byte)) {
      out += entity;
    } else {
      // Other title bytes are copied without the conversion the lines get, so the title must
      // already be in UTF-8 to match the declared charset.
      out += IsControlByte(byte) ? '?' : ch;
    }
  }
  out +=
      "</title>\n"
      "<style>\n"
      "body { background: #000000; color: #AAAAAA; margin: 1em; }\n"
      "pre { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Consolas, monospace;"
      " line-height: 1.15; margin: 0 0 1em 0; }\n";
  for (int colour = 0; colour < 16; ++colour) {
    // These class names must match those AddPiece writes into its spans.
    out += ".c" + std::to_string(colour) + " { color: " + HtmlColour(colour) + "; }\n";
  }
  out +=
      "</style>\n"
      "</head>\n"
      "<body>\n";
  return out;
}

std::string HtmlTextStart() {
  // A parser drops one line end right after <pre>: this one, not the text's first empty line.
  return "<pre>\n";
}

std::string HtmlTextEnd() {
  return "</pre>\n";
}

std::string HtmlPageEnd() {
  return "</body>\n</html>\n";
}

const char* HtmlColour(int colour) {
  return kVgaColours[static_cast<std::size_t>(colour & 0x0F)];
}

}  // namespace inkpeek::render
