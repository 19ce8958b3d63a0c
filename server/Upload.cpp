/*
 * Splits an upload from the right and checks it step by step; the first check that fails sets
 * error and leaves upload empty, so a filled upload has passed them all. The token has a separate
 * check and is not part of the text.
 */
#include "Upload.h"

#include <charconv>

#include "platform/core/Utf8.h"
#include "platform/net/Frame.h"

namespace lb {

namespace {

// Plain decimal: an optional minus sign and digits, nothing else, within int range.
std::optional<int> ParseDecimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int v = 0;
  // from_chars reports overflow in ec and stops at the first odd character, so "12x" fails on end;
  // it takes no plus sign or leading space.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

ParsedUpload ParseUpload(std::string_view text) {
  ParsedUpload r;
  if (!utf8::Valid(text)) {
    r.error = "upload text is not valid UTF-8";
    return r;
  }
  std::string_view fields[3];
  std::string_view rest = text;
  // For "a|b|50|7|3" this takes 3, 7 and 50 in turn and leaves "a|b" as the name.
  for (int i = 2; i >= 0; --i) {
    const std::size_t bar = rest.rfind('|');
    if (bar == std::string_view::npos) {
      r.error = "upload text needs four fields separated by '|'";
      return r;
    }
    fields[i] = rest.substr(bar + 1);
    rest = rest.substr(0, bar);
  }
  // Counted in characters, not bytes, and only after the UTF-8 check above.
  const std::size_t chars = utf8::Length(rest);
  if (chars < 1 || chars > static_cast<std::size_t>(kMaxNameChars)) {
    r.error = "name must have 1 to " + std::to_string(kMaxNameChars) + " characters";
    return r;
  }
  const std::optional<int> level = ParseDecimal(fields[0]);
  const std::optional<int> floor = ParseDecimal(fields[1]);
  const std::optional<int> vip = ParseDecimal(fields[2]);
  if (!level || !floor || !vip) {
    r.error = "level, floor and VIP level must be decimal numbers";
    return r;
  }
  if (*level < kMinLevel || *level > kMaxLevel) {
    r.error = "team level out of range";
    return r;
  }
  if (*floor < kMinFloor) {
    r.error = "tower floor out of range";
    return r;
  }
  if (*vip < kMinVip || *vip > kMaxVip) {
    r.error = "VIP level out of range";
    return r;
  }
  r.upload = Upload{std::string(rest), *level, *floor, *vip};
  return r;
}

bool IsValidToken(std::string_view token) {
  if (token.size() < kMinTokenBytes || token.size() > kMaxTokenBytes) return false;
  // This range leaves out the space, control characters and bytes above ASCII.
  for (unsigned char c : token)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

}  // namespace lb
