/*
 * Returns the stored leaderboard token, or creates and saves a new one when the stored text fails
 * the format check.
 */
#include "leaderboard/LeaderboardToken.h"

#include <sodium.h>

#include "platform/core/Log.h"
#include "platform/store/PrefStore.h"

namespace {

bool LooksLikeToken(const std::string& s) {
  // Only lowercase hex passes, which is what sodium_bin2hex writes.
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string NewLeaderboardToken() {
  unsigned char bytes[16] = {};
  if (sodium_init() < 0) Log::Warn("libsodium cannot start");
  randombytes_buf(bytes, sizeof bytes);
  // Two digits per byte plus the terminating zero: 33 characters.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

std::string LeaderboardToken(PrefStore& prefs) {
  std::string token = prefs.GetString(kLeaderboardTokenKey, "");
  // A missing token reads as empty and fails on length.
  if (LooksLikeToken(token)) return token;
  token = NewLeaderboardToken();
  prefs.SetString(kLeaderboardTokenKey, token);
  prefs.Flush();
  Log::Info("排行榜令牌已创建");
  return token;
}
