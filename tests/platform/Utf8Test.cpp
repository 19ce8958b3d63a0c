// The one UTF-8 decoder: what is a character, and what a broken byte does to the rest.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Utf8.h"

// Malformed rows pair U+FFFD with length 0, which lets the one length column also say what Valid
// must return. C0 AF carries the value 0x2F, which fits in one byte, so the two-byte form is
// refused; ED A0 80 would give 0xD800, a surrogate.
TEST(Utf8, DecodesOnlyTheShortestFormOfACodePoint) {
  struct Case {
    const char* what;
    std::string bytes;
    char32_t codePoint;
    std::size_t length;  // 0: not well-formed
  } cases[] = {
      {"ascii", "A", U'A', 1},
      {"two bytes", "\xC3\xA9", U'é', 2},
      {"three bytes", "测", U'测', 3},
      {"four bytes", "\xF0\x9F\x8E\xAE", 0x1F3AE, 4},
      {"overlong slash", "\xC0\xAF", 0xFFFD, 0},
      {"surrogate", "\xED\xA0\x80", 0xFFFD, 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 0},
      {"cut short", "\xE6\xB5", 0xFFFD, 0},
      {"stray continuation", "\x80", 0xFFFD, 0},
  };
  for (const Case& c : cases) {
    const utf8::Char got = utf8::At(c.bytes, 0);
    EXPECT_EQ(got.codePoint, c.codePoint) << c.what;
    EXPECT_EQ(got.length, c.length) << c.what;
    EXPECT_EQ(utf8::Valid(c.bytes), c.length != 0) << c.what;
  }
}

// Next has to move i past the bad byte as well, or the loop would never end.
TEST(Utf8, ABrokenByteHidesNothingAfterIt) {
  const std::string s = "a\xFF测";
  std::size_t i = 0;
  std::u32string got;
  while (i < s.size()) got += utf8::Next(s, i);
  EXPECT_EQ(got, U"a\uFFFD测");
  // The bad byte is the last one, after 23 ASCII bytes, so Valid must check right to the end.
  EXPECT_FALSE(utf8::Valid("eight ascii bytes first\xFF"));
}

TEST(Utf8, CountsAndCutsByCharacters) {
  const std::string s = "关羽abc";
  EXPECT_EQ(utf8::Length(s), 5u);
  EXPECT_EQ(utf8::Prefix(s, 1), "关");
  EXPECT_EQ(utf8::Prefix(s, 3), "关羽a");
  // Asking for 9 of 5 characters gives the whole string.
  EXPECT_EQ(utf8::Prefix(s, 9), s);
  EXPECT_EQ(utf8::First(s), "关");
  EXPECT_EQ(utf8::First(""), "");
  EXPECT_EQ(utf8::PreviousStart(s, 6), 3u) << "羽 starts at byte 3";
}
