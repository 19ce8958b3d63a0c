// Finds the characters the game shows: every non-ASCII code point inside the string and
// character literals of C++ source text. The build runs this over src/ to give the font
// atlas every character of the game's own texts; the glyph test runs it again to prove
// nothing was missed. Header-only (with the header-only UTF-8 helper), because the generator
// tool that uses it is built before everything else.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Utf8.h"

namespace literal_scan {

struct Found {
  char32_t codePoint;
  int line;  // 1-based, where the literal holding it starts
};

inline bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (static_cast<unsigned char>(c) >= 0x80);  // identifiers may be Chinese
}

// Every non-ASCII code point inside literals, in source order (duplicates kept).
// Understands // and /* */ comments, escapes, raw strings R"tag(...)tag" and digit
// separators (1'000), which is all our sources use.
inline std::vector<Found> NonAsciiInLiterals(std::string_view src) {
  std::vector<Found> out;
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = src.size();
  auto collect = [&](std::size_t from, std::size_t to, int at) {
    for (std::size_t k = from; k < to;) {
      if (static_cast<unsigned char>(src[k]) < 0x80) {
        ++k;
        continue;
      }
      out.push_back({utf8::Next(src, k), at});  // a broken byte: U+FFFD
    }
  };
  auto countLines = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k)
      if (src[k] == '\n') ++line;
  };
  while (i < n) {
    char c = src[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      while (i < n && src[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      std::size_t end = src.find("*/", i + 2);
      end = end == std::string_view::npos ? n : end + 2;
      countLines(i, end);
      i = end;
    } else if (c >= '0' && c <= '9' && (i == 0 || !IsIdentChar(src[i - 1]))) {
      // A number, digit separators included, so its ' does not open a character literal.
      while (i < n && (IsIdentChar(src[i]) || src[i] == '.' || src[i] == '\'')) ++i;
    } else if (c == '"' && i > 0 && src[i - 1] == 'R' &&
               (i < 2 || !IsIdentChar(src[i - 2]) || src[i - 2] == 'u' || src[i - 2] == 'U' ||
                src[i - 2] == 'L' || src[i - 2] == '8')) {
      std::size_t open = src.find('(', i + 1);
      if (open == std::string_view::npos) break;
      std::string close(1, ')');
      close.append(src.substr(i + 1, open - i - 1));
      close.push_back('"');
      std::size_t end = src.find(close, open + 1);
      if (end == std::string_view::npos) end = n;
      collect(open + 1, end, line);
      std::size_t after = std::min(n, end + close.size());
      countLines(i, after);
      i = after;
    } else if (c == '"' || c == '\'') {
      std::size_t k = i + 1;
      while (k < n && src[k] != c && src[k] != '\n') k += (src[k] == '\\' && k + 1 < n) ? 2 : 1;
      collect(i + 1, std::min(k, n), line);
      i = k < n && src[k] == c ? k + 1 : k;
    } else if (IsIdentChar(c)) {
      // Skip whole identifiers, Chinese ones included, so they are not taken for text.
      while (i < n && IsIdentChar(src[i])) ++i;
    } else {
      ++i;
    }
  }
  return out;
}

inline bool IsSourceFile(std::string_view path) {
  auto ends = [&](std::string_view e) { return path.size() >= e.size() && path.substr(path.size() - e.size()) == e; };
  return ends(".h") || ends(".cpp");
}

}  // namespace literal_scan
