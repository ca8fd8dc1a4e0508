#include "render/text_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/cp437.h"

namespace inkpeek::render {
namespace {

const std::string kEnd = "\x1b[0m";

std::string Export(TextForm form, bool cp437, const std::vector<std::string>& lines) {
  TextExport writer(form, cp437);
  std::string out;
  writer.StartText();
  for (const std::string& line : lines) writer.AddLine(line, out);
  return out;
}

// Every colour code: what each form writes for a piece after it.
TEST(TextExportTest, EveryColourCodeInEveryForm) {
  struct Case {
    char code;
    const char* utf8;   // the ANSI sequence on a UTF-8 terminal
    const char* cp437;  // on a code page 437 (BBS) display
    int dos;            // the colour class of the HTML page
  };
  const Case cases[] = {
      {'1', "\x1b[0;34;40m", "\x1b[0;34;40m", 1},    {'2', "\x1b[0;32;40m", "\x1b[0;32;40m", 2},
      {'3', "\x1b[0;36;40m", "\x1b[0;36;40m", 3},    {'4', "\x1b[0;31;40m", "\x1b[0;31;40m", 4},
      {'5', "\x1b[0;35;40m", "\x1b[0;35;40m", 5},    {'6', "\x1b[0;33;40m", "\x1b[0;33;40m", 6},
      {'7', "\x1b[0;37;40m", "\x1b[0;37;40m", 7},    {'8', "\x1b[0;90;40m", "\x1b[0;1;30;40m", 8},
      {'9', "\x1b[0;94;40m", "\x1b[0;1;34;40m", 9},  {'0', "\x1b[0;92;40m", "\x1b[0;1;32;40m", 10},
      {'!', "\x1b[0;96;40m", "\x1b[0;1;36;40m", 11}, {'@', "\x1b[0;91;40m", "\x1b[0;1;31;40m", 12},
      {'#', "\x1b[0;95;40m", "\x1b[0;1;35;40m", 13}, {'$', "\x1b[0;93;40m", "\x1b[0;1;33;40m", 14},
      {'%', "\x1b[0;97;40m", "\x1b[0;1;37;40m", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("code ") + c.code);
    const std::string line = std::string("`") + c.code + "b";
    EXPECT_EQ(Export(TextForm::kAnsi, false, {line}), std::string(c.utf8) + "b" + kEnd + "\n");
    EXPECT_EQ(Export(TextForm::kAnsi, true, {line}), std::string(c.cp437) + "b" + kEnd + "\r\n");
    EXPECT_EQ(Export(TextForm::kHtml, false, {line}),
              "<span class=\"c" + std::to_string(c.dos) + "\">b</span>\n");
    EXPECT_EQ(Export(TextForm::kPlain, false, {line}), "b\n");
    EXPECT_EQ(Export(TextForm::kPlain, true, {line}), "b\r\n");
  }
}

// The viewer's rules for colours across pieces and lines.
TEST(TextExportTest, ColoursFollowTheViewer) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string ansi;
    std::string html;
  };
  const Case cases[] = {
      {"a text starts light grey",
       {"plain"},
       "\x1b[0;37;40mplain" + kEnd + "\n",
       "<span class=\"c7\">plain</span>\n"},
      {"the colour carries to the next line",
       {"`$gold", "still gold"},
       "\x1b[0;93;40mgold" + kEnd + "\n\x1b[0;93;40mstill gold" + kEnd + "\n",
       "<span class=\"c14\">gold</span>\n<span class=\"c14\">still gold</span>\n"},
      {"a line of codes alone writes nothing but sets the colour",
       {"`4", "red"},
       "\n\x1b[0;31;40mred" + kEnd + "\n",
       "\n<span class=\"c4\">red</span>\n"},
      {"an empty line is a bare line end",
       {"", "x"},
       "\n\x1b[0;37;40mx" + kEnd + "\n",
       "\n<span class=\"c7\">x</span>\n"},
      {"no code: backtick and letter vanish, the caret too",
       {"`2a`xb`^c`"},
       "\x1b[0;32;40mabc" + kEnd + "\n",
       "<span class=\"c2\">abc</span>\n"},
      {"two backticks: the second is the first one's code character",
       {"``2x"},
       "\x1b[0;37;40m2x" + kEnd + "\n",
       "<span class=\"c7\">2x</span>\n"},
      {"codes between pieces of one colour change nothing shown",
       {"a`7b`4`7c"},
       "\x1b[0;37;40mabc" + kEnd + "\n",
       "<span class=\"c7\">abc</span>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Export(TextForm::kAnsi, false, c.lines), c.ansi);
    EXPECT_EQ(Export(TextForm::kHtml, false, c.lines), c.html);
  }

  // A new text starts light grey again.
  TextExport writer(TextForm::kAnsi, false);
  std::string out;
  writer.StartText();
  writer.AddLine("`@red", out);
  writer.StartText();
  writer.AddLine("grey", out);
  EXPECT_EQ(out, "\x1b[0;91;40mred" + kEnd + "\n\x1b[0;37;40mgrey" + kEnd + "\n");
}

TEST(TextExportTest, GlyphsOfCodePage437) {
  // Shades, blocks, a box corner, a letter, the PC's pictures of 1, 24 and 127, and a blank for 0.
  const std::string line("\xb0\xb1\xb2\xdb\xc9\x82\x01\x18\x7f\x00.", 11);
  EXPECT_EQ(Export(TextForm::kPlain, false, {line}),
            "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88\xe2\x95\x94\xc3\xa9\xe2\x98\xba"
            "\xe2\x86\x91\xe2\x8c\x82 .\n");
  // On a code page 437 display the bytes stay, but not the ones below 32 and 127.
  EXPECT_EQ(Export(TextForm::kPlain, true, {line}), "\xb0\xb1\xb2\xdb\xc9\x82o^^ .\r\n");
  EXPECT_EQ(Export(TextForm::kHtml, false, {"\xdb<&>\"'"}),
            "<span class=\"c7\">\xe2\x96\x88&lt;&amp;&gt;&quot;&#39;</span>\n");
}

// What a hostile text might try: clear the screen, set the title, ring, move back, query the
// terminal, a C1 CSI, markup.
const std::vector<std::string> kHostileLines = {
    "\x1b[2J\x1b[H\x1b]0;owned\x07",
    "\x1b[6n\x1bP$q\x1b\\ \x08\x08\x08 \x7f",
    std::string("\x9b"
                "31m \x90 \x9d \x00 \x0c \x0e \x0f \x1a",
                14),
    "lone\nline feed",
    "<script>alert('x')</script>&amp;",
    "`%\x1b[31m`@\x9b"
    "2J",
};

// The only control bytes in the output are line ends and, for ANSI, the colour sequences written
// here; in UTF-8 no C1 control either.
void ExpectNoControls(const std::string& out, TextForm form, bool cp437) {
  std::string rest = out;
  if (form == TextForm::kAnsi) {
    for (int colour = 0; colour < 16; ++colour) {
      const std::string sequence = AnsiColour(colour, cp437);
      for (auto at = rest.find(sequence); at != std::string::npos; at = rest.find(sequence))
        rest.erase(at, sequence.size());
    }
    for (auto at = rest.find(kEnd); at != std::string::npos; at = rest.find(kEnd))
      rest.erase(at, kEnd.size());
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto byte = static_cast<unsigned char>(rest[i]);
    if (byte == '\n' || (cp437 && byte == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n'))
      continue;
    ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int(byte) << " at " << i;
  }
  if (cp437) return;
  std::string_view text(rest);
  while (!text.empty()) {
    char32_t ch = 0;
    const std::size_t len = DecodeUtf8(text, ch);
    ASSERT_GT(len, 0u) << "not UTF-8 at " << (rest.size() - text.size());
    ASSERT_FALSE(ch >= 0x80 && ch < 0xA0) << "C1 control";
    text.remove_prefix(len);
  }
}

TEST(TextExportTest, NoByteOfTheTextReachesTheOutputAsAControl) {
  const struct {
    TextForm form;
    bool cp437;
  } outputs[] = {{TextForm::kPlain, false},
                 {TextForm::kPlain, true},
                 {TextForm::kAnsi, false},
                 {TextForm::kAnsi, true},
                 {TextForm::kHtml, false}};
  for (const auto& o : outputs) {
    SCOPED_TRACE("form " + std::to_string(static_cast<int>(o.form)) + (o.cp437 ? " cp437" : ""));
    const std::string out = Export(o.form, o.cp437, kHostileLines);
    ExpectNoControls(out, o.form, o.cp437);
    const std::string lineEnd = o.cp437 ? "\r\n" : "\n";
    std::size_t ends = 0;
    for (auto at = out.find(lineEnd); at != std::string::npos; at = out.find(lineEnd, at + 1))
      ++ends;
    EXPECT_EQ(ends, kHostileLines.size());  // a lone LF of the text is no line end here
    if (o.form == TextForm::kHtml) {
      EXPECT_EQ(out.find("<script"), std::string::npos);
    }
  }
  // Each byte of every line comes out as one glyph.
  EXPECT_EQ(Export(TextForm::kPlain, false, {"\x1b\x07\x08\n\x7f"}),
            "\xe2\x86\x90\xe2\x80\xa2\xe2\x97\x98\xe2\x97\x99\xe2\x8c\x82\n");
}

TEST(TextExportTest, HtmlPageIsWholeAndItsTitleEscaped) {
  const std::string head = HtmlPageStart("a<b>&\"c\x1b\x07");
  EXPECT_EQ(head.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(head.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(head.find("<title>a&lt;b&gt;&amp;&quot;c?"
                      "?</title>"),
            std::string::npos);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_NE(head.find(".c" + std::to_string(colour) + " { color: " + HtmlColour(colour)),
              std::string::npos);
  }
  EXPECT_STREQ(HtmlColour(6), "#AA5500");  // brown, not dark yellow
  EXPECT_STREQ(HtmlColour(14), "#FFFF55");
  // A parser drops the line end right after <pre>, so an empty first line survives.
  EXPECT_EQ(HtmlTextStart(), "<pre>\n");
  EXPECT_EQ(HtmlTextEnd(), "</pre>\n");
  EXPECT_EQ(HtmlPageEnd(), "</body>\n</html>\n");
}

}  // namespace
}  // namespace inkpeek::render
