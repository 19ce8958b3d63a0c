// The account client: sign-in and play-time compliance, served by legions-server.
//
// Calls return at once; each result comes back through its callback from Service() (the
// main thread, once per frame). Requests go out in order on one connection, made when the
// first one is sent; a connection that fails or breaks fails every request waiting on it
// with Unreachable, and the next request connects again.
//
// The access token of the last sign-in is the client's own: it lives in a file of the data
// directory that only the player can read, never in the preference store, and is never
// logged. So is the client token of the configuration.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/net/PeerBase.h"

struct AccountSettings {
  std::string host;  // empty: no account service (sign-in is off)
  int port = 10001;
  std::string clientId;
  std::string clientToken;  // secret
  std::string region;
  std::string tokenFile;  // where the access token is kept
  // Names the account whose save the data folder holds (written at its first verdict to play),
  // so that no other account, and no play with sign-in off, reaches that save.
  std::string ownerFile;
  // Sign-in is off and the data folder belongs to an account: this run plays a separate
  // offline folder instead (the start screen says so).
  bool offlineProfile = false;
  // The server's public key (64 hex digits) that passwords are sealed to. Empty: the key the
  // server gives when asked, which keeps passwords from anyone listening on the way but not
  // from a server put in between; configure it to rule that out too.
  std::string serverKey;
  // A request unanswered this long fails as Unreachable (and the connection is dropped), so a
  // service that hangs is treated as one that is down.
  std::chrono::milliseconds answerTimeout{10000};
  // TLS to the server's TLS port: on with tls or a pin; the pin (64 hex digits,
  // legions-server --print-tls-pin) is the key the server must show. Access tokens then
  // never cross the network readable.
  bool tls = false;
  std::string tlsPin;
};

// A cloud copy of the save: the save's text as the game writes it, with what a player is
// shown to choose between copies.
struct CloudCopy {
  std::int64_t version = 0;  // the game's counter of its saves
  std::string date;          // "YYYY-MM-DD HH:MM:SS"
  int teamLevel = 0;
  std::string save;
};

// Why a call failed.
enum class AccountError {
  None,
  Unreachable,   // no connection to the service
  NotSignedIn,   // no stored sign-in
  Refused,       // the service answered no (see code and message)
};

struct AccountResult {
  AccountError error = AccountError::None;
  int code = 0;             // the service's return code when Refused
  std::string message;      // for people
  int retryAfter = 0;       // seconds, when sign-in is locked
  std::string profileJson;  // sign-in, registration and profile: the profile, with "unionid"
  std::optional<CloudCopy> copy;  // cloud get: the copy; cloud put refused as not newer: its version
  bool ok() const { return error == AccountError::None; }
};

class AccountClient : public PeerBase {
 public:
  using Callback = std::function<void(const AccountResult&)>;
  // A compliance verdict: the code and a message for people.
  using VerdictCallback = std::function<void(int code, const std::string& message)>;
  using ErrorCallback = std::function<void(const std::string& message)>;

  explicit AccountClient(AccountSettings settings);
  ~AccountClient() override;

  bool Enabled() const { return !settings_.host.empty(); }
  const AccountSettings& settings() const { return settings_; }

  // The stored access token, if any (answers from the next Service()).
  void GetAccessToken(std::function<void(std::optional<std::string> token)> done);
  // Interactive sign-in and registration: on success the token is stored.
  void SignIn(const std::string& name, const std::string& password, Callback done);
  void Register(const std::string& name, const std::string& password, const std::string& birthDate, Callback done);
  // The signed-in account's profile; an expired sign-in is forgotten.
  void GetProfile(Callback done);
  // Forgets the stored sign-in here and on the service.
  void SignOut();

  // Keeps a compressed copy of the save on the service for the signed-in account. Refused
  // with kSaveNotNewer (result.copy->version: the service's newest) when the service holds
  // this version or a newer one.
  void PutCloudSave(const CloudCopy& copy, Callback done);
  // The newest cloud copy (or the one kept before it); Refused with kNoCloudSave when none.
  void GetCloudSave(bool backup, Callback done);
  // zlib, for the copy's travel; nullopt for bytes that are not a whole compressed text.
  static std::string Compress(const std::string& text);
  static std::optional<std::string> Decompress(const std::string& bytes, std::size_t limit);

  // The compliance service: verdicts and errors go to these (replacing earlier ones).
  void InitCompliance(VerdictCallback onVerdict, ErrorCallback onError);
  // Starts compliance for the account; the verdict comes back through the verdict callback,
  // and later verdicts (a play window closing) the same way.
  void StartCompliance(const std::string& unionid);
  // Tells the service that the game is entered.
  void EnterGame();

  bool HasStoredToken() const;

  // From PeerBase.
  void OnOperationResponse(short opCode, const ReceiveResponse& response) override;
  void OnEvent(short eventCode, const net::ParameterMap& parameters) override;
  void OnDisConnect(const PeerError& error) override;
  void OnConnected(std::string message) override;
  void OnException(const PeerError& error) override;

  void Service();

  // The password sealed to a server's raw public key; empty when sealing failed.
  static net::Blob Seal(const std::string& password, const std::string& key);

 private:
  struct Waiting {
    std::int16_t op = 0;
    std::function<void(const ReceiveResponse*)> done;  // nullptr response: unreachable
    std::chrono::steady_clock::time_point sentAt;
  };
  void Send(std::int16_t op, net::ParameterMap params, std::function<void(const ReceiveResponse*)> done);
  // Runs then(key) with the server's public key, asking the server for it when it is not
  // configured; then(nullopt, why) when it cannot be had.
  void WithServerKey(std::function<void(std::optional<std::string> key, const AccountResult& why)> then);

  // The parameters of a request for the signed-in account, its token among them; without a
  // stored sign-in nothing: done then hears NotSignedIn from the next Service().
  std::optional<net::ParameterMap> SignedIn(Callback& done);
  void FailAll();
  net::ParameterMap ClientParams() const;
  std::optional<std::string> LoadToken() const;
  void StoreToken(const std::string& token);
  void ForgetToken();
  static constexpr std::chrono::seconds kKeepAlive{45};

  AccountSettings settings_;
  std::deque<Waiting> waiting_;
  std::deque<std::function<void()>> local_;  // answers that need no service, for the next Service()
  VerdictCallback onVerdict_;
  ErrorCallback onError_;
  bool connecting_ = false;
  std::string watchedUnionid_;
  std::optional<std::string> serverKey_;  // raw 32 bytes, once known  // the account whose play time is being watched
  std::chrono::steady_clock::time_point lastSent_{};
};

// Ours, for the player: what a failed call means.
std::string DescribeAccountResult(const AccountResult& r);
