// A text as a JSON string: quotes, backslashes and control characters escaped (the short
// forms where JSON has them, \u00XX otherwise), every other byte kept as it is. The saves and
// the leaderboard's answers both write their strings this way, byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace jsontext {

inline void AppendString(std::string& out, std::string_view s) {
  out += '"';
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, from, i - from);
    from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        static constexpr char hex[] = "0123456789abcdef";
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  }
  out.append(s, from, s.size() - from);
  out += '"';
}

}  // namespace jsontext
