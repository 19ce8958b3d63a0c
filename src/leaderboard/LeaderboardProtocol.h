// What the game and its leaderboard server say to each other, on top of the framing of
// platform/net. docs/protocol.md describes it for people.
#pragma once

#include <cstdint>

namespace leaderboard {

inline constexpr std::int16_t kOpUpload = 1;
// Request: parameter 1 a name, parameter 2 the player's token. Nothing changes; the return
// code says whether an upload of that token could take the name: kOk (free, or already this
// token's), kNameTaken or kNameRefused.
inline constexpr std::int16_t kOpNameCheck = 2;

// Request: the upload text "name|level|floor|vip". Response: the ranking as a JSON array.
inline constexpr std::int16_t kParamText = 1;
// Request: the player's token. Response: why a request was refused, for logs.
inline constexpr std::int16_t kParamToken = 2;
inline constexpr std::int16_t kParamReason = 2;
// Request: true asks for the compact answer (the top rows by each key and the player's own
// ranks) instead of the whole ranking.
inline constexpr std::int16_t kParamCompact = 3;

enum ReturnCode : std::int16_t {
  kOk = 0,                // the upload is recorded; parameter 1 is the ranking
  kInvalidUpload = 1,     // the text or the token does not pass the checks; nothing changed
  kNameTaken = 2,         // another token owns the name; nothing changed; parameter 1 is the ranking
  kUnknownOperation = 3,
  kServerError = 4,       // the server could not store the upload; try again later
  kNameRefused = 5,       // the name has invisible or control characters or only spaces; parameter 1 is the ranking
  kTooManyNewNames = 6,   // this address made its new names for the hour; nothing changed
};

}  // namespace leaderboard
