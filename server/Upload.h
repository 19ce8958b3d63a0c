// Reading and checking an upload: "name|level|floor|vip" and the player's token.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lb {

inline constexpr int kMaxNameChars = 32;
inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 100;
inline constexpr int kMinFloor = 1;
inline constexpr int kMinVip = 0;
inline constexpr int kMaxVip = 20;
inline constexpr std::size_t kMinTokenBytes = 16;
inline constexpr std::size_t kMaxTokenBytes = 128;

struct Upload {
  std::string name;
  int level = 0;
  int floor = 0;
  int vip = 0;
  bool operator==(const Upload&) const = default;
};

struct ParsedUpload {
  std::optional<Upload> upload;
  std::string error;  // why it was refused, for the log and the response
};

// The numbers are the last three fields, so a name may itself contain "|". Refuses text
// that is not UTF-8, a name of other than 1..32 characters, numbers that are not plain
// decimal, and values out of range (level 1-100, floor at least 1, VIP 0-20).
ParsedUpload ParseUpload(std::string_view text);

// A token is 16 to 128 printable ASCII characters (the game sends 32 hex digits).
bool IsValidToken(std::string_view token);

}  // namespace lb
