// The player's leaderboard token: a random secret made once and kept in the preference
// store. The server lets only the token that first uploaded a name change that name's row.
#pragma once

#include <string>

class PrefStore;

inline constexpr const char* kLeaderboardTokenKey = "leaderboardToken";

// The stored token, or a new one (32 hex digits from the system's secure random source),
// stored and flushed before it is returned.
std::string LeaderboardToken(PrefStore& prefs);

// 16 bytes from /dev/urandom as 32 hex digits.
std::string NewLeaderboardToken();
