// What the game's account client and legions-server say to each other for sign-in and
// play-time compliance, on top of the framing of platform/net. docs/protocol.md describes it
// for people.
#pragma once

#include <cstdint>

namespace account {

// Operations (requests; each is answered by one response with the same code).
inline constexpr std::int16_t kOpRegister = 20;         // name, password, birth date -> token, profile
inline constexpr std::int16_t kOpSignIn = 21;           // name, password -> token, profile
inline constexpr std::int16_t kOpProfile = 22;          // token -> profile
inline constexpr std::int16_t kOpComplianceStart = 23;  // token, unionid -> verdict
inline constexpr std::int16_t kOpComplianceEnter = 24;  // token: the game is entered
inline constexpr std::int16_t kOpSignOut = 25;          // token: forget it
inline constexpr std::int16_t kOpServerKey = 26;        // -> the server's public key
inline constexpr std::int16_t kOpCloudPut = 27;         // token, save, version, date, level: keep a cloud copy
inline constexpr std::int16_t kOpCloudGet = 28;         // token (backup) -> the newest copy (or the one before)

// Events (the server sends them on its own).
inline constexpr std::int16_t kEventVerdict = 30;  // a later verdict: the play window closed

// Parameter keys.
inline constexpr std::int16_t kParamName = 1;         // text: the account name
// bytes: the password sealed to the server's public key (libsodium crypto_box_seal), so it
// never crosses the network readable
inline constexpr std::int16_t kParamPassword = 2;
inline constexpr std::int16_t kParamBirthDate = 3;    // text "YYYY-MM-DD"
inline constexpr std::int16_t kParamClientId = 4;     // text: the game's client identifier
inline constexpr std::int16_t kParamClientToken = 5;  // text: the game's client secret
inline constexpr std::int16_t kParamToken = 6;        // text: the access token of a sign-in
inline constexpr std::int16_t kParamUnionId = 7;      // text
inline constexpr std::int16_t kParamRegion = 8;       // text
inline constexpr std::int16_t kParamMessage = 9;      // text: for people (responses, events)
inline constexpr std::int16_t kParamVerdict = 10;     // int32: a compliance verdict code
inline constexpr std::int16_t kParamRetryAfter = 11;  // int32: seconds until sign-in may be tried again
inline constexpr std::int16_t kParamProfile = 12;     // text: the profile as JSON, with "unionid"
inline constexpr std::int16_t kParamServerKey = 13;   // bytes: the server's X25519 public key (32)
inline constexpr std::int16_t kParamSave = 14;        // bytes: a cloud copy of the save, zlib-compressed
inline constexpr std::int16_t kParamSaveVersion = 15; // i64: the game's counter of its saves, 1 or more
inline constexpr std::int16_t kParamSaveDate = 16;    // text: when the game saved it, "YYYY-MM-DD HH:MM:SS"
inline constexpr std::int16_t kParamTeamLevel = 17;   // i32: the team level the copy holds
inline constexpr std::int16_t kParamBackup = 18;      // bool: the copy kept before the newest

// Return codes of the account operations (0 is success, as for every operation).
enum ReturnCode : std::int16_t {
  kOk = 0,
  kUnknownOperation = 3,
  kServerError = 4,
  kBadRequest = 10,       // a parameter is missing or not acceptable; the message says which
  kWrongPassword = 11,    // no such account, or the wrong password (not told apart)
  kTooManyAttempts = 12,  // sign-in is locked for kParamRetryAfter seconds
  kNameTaken = 13,
  kInvalidToken = 14,     // unknown, expired or signed-out token: sign in again
  kUnknownClient = 15,    // the client identifier or client token is not this server's
  kAccountsOff = 16,      // this server serves no accounts
  kTooManyAccounts = 17,  // this address has registered its accounts for now (kParamRetryAfter) or for good
  kBusy = 18,             // too many sign-ins waiting (from this address or in all); try again in kParamRetryAfter
  kSaveNotNewer = 19,     // the cloud already holds this version or a newer one (kParamSaveVersion)
  kSaveTooLarge = 20,     // the copy is above the server's size limit
  kNoCloudSave = 21,      // the account has no cloud copy (or no backup)
};

// Compliance verdicts.
inline constexpr int kVerdictPlay = 500;        // play is allowed now
inline constexpr int kVerdictTimeUp = 1000;     // a minor outside the play windows, or a window closed
inline constexpr int kVerdictUnverified = 9002; // the account cannot be verified

}  // namespace account
