#include "Name.h"

#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Upload.h"
#include "platform/core/Utf8.h"
#include "platform/net/Frame.h"

namespace lb {

namespace {

// Characters that draw nothing (or nothing you could tell apart) without being spaces.
bool Invisible(utf8proc_int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_CC:  // NUL, newline, tab, DEL, C1 controls
    case UTF8PROC_CATEGORY_CF:  // zero-width space and joiners, direction marks and overrides, BOM
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:  // private use: no font the game ships draws them
    case UTF8PROC_CATEGORY_CN:  // unassigned
      return true;
    default:
      break;
  }
  // Default-ignorable letters and marks: Hangul fillers, variation selectors, the combining
  // grapheme joiner, tag characters.
  return utf8proc_get_property(c)->ignorable;
}

bool IsSpace(utf8proc_int32_t c) { return utf8proc_category(c) == UTF8PROC_CATEGORY_ZS; }

std::vector<utf8proc_int32_t> CodePoints(std::string_view s) {
  std::vector<utf8proc_int32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Char c = utf8::At(s, i);
    if (!c.length) return {};
    out.push_back(static_cast<utf8proc_int32_t>(c.codePoint));
    i += c.length;
  }
  return out;
}

}  // namespace

NameCheck NormaliseName(std::string_view raw) {
  NameCheck r;
  const std::vector<utf8proc_int32_t> cps = CodePoints(raw);
  if (cps.empty() && !raw.empty()) {
    r.error = "name is not valid UTF-8";
    return r;
  }
  for (utf8proc_int32_t c : cps) {
    if (Invisible(c)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
      r.error = std::string("name contains an invisible or control character (") + hex + ")";
      return r;
    }
  }
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(raw.data()), static_cast<utf8proc_ssize_t>(raw.size()),
                   &composed, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (n < 0) {
    r.error = std::string("name cannot be normalised: ") + utf8proc_errmsg(n);
    return r;
  }
  std::string nfc(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(n));
  std::free(composed);

  // Trim spaces (any kind) at both ends, by code point.
  const std::vector<utf8proc_int32_t> out = CodePoints(nfc);
  std::size_t first = 0, last = out.size();
  while (first < last && IsSpace(out[first])) ++first;
  while (last > first && IsSpace(out[last - 1])) --last;
  if (first == last) {
    r.error = "name has only spaces";
    return r;
  }
  std::string trimmed;
  for (std::size_t i = first; i < last; ++i) {
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t len = utf8proc_encode_char(out[i], buf);
    trimmed.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
  }
  if (last - first > static_cast<std::size_t>(kMaxNameChars)) {
    r.error = "name must have 1 to " + std::to_string(kMaxNameChars) + " characters";
    return r;
  }
  r.name = std::move(trimmed);
  return r;
}

}  // namespace lb
