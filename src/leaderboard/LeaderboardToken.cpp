#include "leaderboard/LeaderboardToken.h"

#include <fstream>
#include <random>

#include "platform/core/Log.h"
#include "platform/store/PrefStore.h"

namespace {

bool LooksLikeToken(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string NewLeaderboardToken() {
  unsigned char bytes[16] = {};
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  if (!urandom.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    // random_device reads the same kernel source through getrandom() where it can.
    std::random_device rd;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rd());
  }
  static const char hex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += hex[b >> 4];
    token += hex[b & 15];
  }
  return token;
}

std::string LeaderboardToken(PrefStore& prefs) {
  std::string token = prefs.GetString(kLeaderboardTokenKey, "");
  if (LooksLikeToken(token)) return token;
  token = NewLeaderboardToken();
  prefs.SetString(kLeaderboardTokenKey, token);
  prefs.Flush();
  Log::Info("排行榜令牌已创建");
  return token;
}
