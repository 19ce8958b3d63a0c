// Feeds arbitrary text to the upload parser and checks what it accepts against the rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Upload.h"
#include "platform/core/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lb::ParsedUpload p = lb::ParseUpload(text);
  if (p.upload.has_value() == !p.error.empty()) std::abort();
  if (!p.upload) return 0;
  const lb::Upload& u = *p.upload;
  const std::size_t chars = utf8::Length(u.name);
  if (!utf8::Valid(u.name) || chars < 1 || chars > static_cast<std::size_t>(lb::kMaxNameChars)) std::abort();
  if (u.level < lb::kMinLevel || u.level > lb::kMaxLevel || u.floor < lb::kMinFloor || u.vip < lb::kMinVip ||
      u.vip > lb::kMaxVip)
    std::abort();
  // What was accepted reads back the same when written the way the game writes it.
  const std::string again = u.name + "|" + std::to_string(u.level) + "|" + std::to_string(u.floor) + "|" +
                            std::to_string(u.vip);
  const lb::ParsedUpload q = lb::ParseUpload(again);
  if (!q.upload || !(*q.upload == u)) std::abort();
  lb::IsValidToken(text);
  return 0;
}
