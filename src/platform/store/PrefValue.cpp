#include "platform/store/PrefValue.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

// The shortest text that reads back as the same float, always with a point or an exponent
// so that tools keep it a float.
std::string FloatText(float f) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  std::string s(buf, end);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string PrefValueJson(const PrefValue& value) {
  if (const auto* text = std::get_if<std::string>(&value))
    return nlohmann::json(*text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  const float f = static_cast<float>(std::get<double>(value));
  return std::isfinite(f) ? FloatText(f) : "null";
}
