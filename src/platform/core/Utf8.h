// UTF-8, in one place: decoding a character, checking a text, counting and cutting by
// characters. Decoding is utf8proc's: a sequence is well-formed only when it is the shortest
// form of a code point up to U+10FFFF that is not a surrogate. Header-only, so that the
// build-time tools can use it without the platform library.
//
//   for (std::size_t i = 0; i < s.size();) {
//     utf8::Char c = utf8::At(s, i);   // c.length 0: a broken byte at i
//     i += c.length ? c.length : 1;
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <utf8proc.h>

namespace utf8 {

struct Char {
  char32_t codePoint = 0;   // U+FFFD when length is 0
  std::size_t length = 0;   // bytes of the sequence at the position; 0 when it is not well-formed
};

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The character whose sequence starts at s[i] (i < s.size()).
inline Char At(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {c, 1};
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  if (n <= 0) return {0xFFFD, 0};
  return {static_cast<char32_t>(cp), static_cast<std::size_t>(n)};
}

// The character at s[i], moving i past it; a broken byte reads as U+FFFD and is skipped
// alone, so it never hides the characters after it.
inline char32_t Next(std::string_view s, std::size_t& i) {
  const Char c = At(s, i);
  i += c.length ? c.length : 1;
  return c.codePoint;
}

// Whether the whole text is well-formed UTF-8.
inline bool Valid(std::string_view s) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Most text is ASCII: skip eight such bytes at a time.
    if (n - i >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, s.data() + i, 8);
      if ((chunk & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t len = At(s, i).length;
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// Characters in the text, counting each lead byte (a broken byte counts as one).
inline std::size_t Length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if (!IsContinuation(c)) ++n;
  return n;
}

// The text up to (not including) its character number count, counted as Length does.
inline std::string_view Prefix(std::string_view s, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
    if (seen == count) return s.substr(0, i);
    ++seen;
  }
  return s;
}

// The first character's bytes (a lead byte and its continuation bytes).
inline std::string_view First(std::string_view s) {
  if (s.empty()) return s;
  std::size_t n = 1;
  while (n < s.size() && IsContinuation(static_cast<unsigned char>(s[n]))) ++n;
  return s.substr(0, n);
}

// Where the character before position end starts (end > 0).
inline std::size_t PreviousStart(std::string_view s, std::size_t end) {
  std::size_t i = end - 1;
  while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i]))) --i;
  return i;
}

}  // namespace utf8
