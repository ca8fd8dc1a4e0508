#include "screen/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace inkpeek {
namespace {

// Only A-Z and a-z have a case: the bytes around them and the letters of code page 437 above
// 127 stay as they are, whatever the locale.
TEST(AsciiTest, OnlyAsciiLettersChangeCase) {
  const std::string in = "az AZ `{@[ c:\\l\xF6rd \x84\x82\xE1 09";
  EXPECT_EQ(UpperAscii(in), "AZ AZ `{@[ C:\\L\xF6RD \x84\x82\xE1 09");
  EXPECT_EQ(UpperAscii(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(AsciiLower('@'), '@');
  EXPECT_EQ(AsciiLower('['), '[');
  EXPECT_EQ(AsciiUpper('`'), '`');
  EXPECT_EQ(AsciiUpper('{'), '{');
  EXPECT_EQ(AsciiLower('\xC4'), '\xC4');
}

TEST(AsciiTest, EqualsNoCaseIgnoresOnlyAsciiCase) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"DARKBAR.TXT", "darkbar.txt", true},
      {"Barak's Crazy Mother!", "BARAK'S crazy mother!", true},
      {"", "", true},
      {"inn", "inn ", false},
      {"@", "`", false},  // one apart from 'A' and 'a'
      {"[", "{", false},  // one past 'Z' and 'z'
      {"\xC4", "\xE4", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " | " << c.b;
}

TEST(AsciiTest, ControlBytesAndCharacters) {
  for (unsigned char byte : {0x00, 0x07, 0x1B, 0x1F, 0x7F})
    EXPECT_TRUE(IsControlByte(byte)) << +byte;
  // Above DEL are the code page's glyphs.
  for (unsigned char byte : {0x20, 0x7E, 0x80, 0x9B, 0xFF})
    EXPECT_FALSE(IsControlByte(byte)) << +byte;
  for (char32_t ch : {U'\0', U'\x1B', U'\x1F', U'\x7F', U'\x80', U'\x9B', U'\x9F'}) {
    EXPECT_TRUE(IsControlCharacter(ch)) << static_cast<unsigned>(ch);
  }
  for (char32_t ch : {U' ', U'~', U'\xA0', U'\xE9', U'\x263A'}) {
    EXPECT_FALSE(IsControlCharacter(ch)) << static_cast<unsigned>(ch);
  }
}

}  // namespace
}  // namespace inkpeek
