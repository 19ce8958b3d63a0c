// Sign-in and play-time compliance, served beside the leaderboard on the same port.
//
// Accounts are a name, a password kept only as an Argon2id hash (libsodium's crypto_pwhash),
// a birth date and a random "unionid". A sign-in hands out an access token that the game
// keeps for its silent sign-in; the server keeps only a hash of it. Wrong passwords are
// rate limited per account and per address. Compliance verdicts follow the rules of
// Compliance.h; a minor playing inside a window hears 1000 when it closes.
//
// Where the accounts are kept is an AccountStore's business (a SQLite file, or the Redis
// that several servers share). Requests are answered on the server's io thread; the store
// may be called from any thread. Only the password hashes leave the io thread: given a
// HashPool, a registration or sign-in hashes there and is answered when the hash is done,
// so other requests are served meanwhile. Registrations are limited per address: so many
// an hour, and so many accounts in all.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "Compliance.h"
#include "HashPool.h"
#include "platform/net/Frame.h"
#include "AccountStore.h"

namespace lb {

struct AccountSettings {
  bool enabled = true;
  std::string file = "accounts.db";  // relative to the data directory unless absolute
  std::string clientId = "legions";  // the game's client identifier
  std::string clientToken;           // the game's client secret; empty: not checked
  int tokenDays = 30;                // [Limit: 1..3650] an access token's life
  // Argon2id cost: libsodium's "interactive" level by default (64 MiB, 2 passes).
  int hashOps = 2;                   // [Limit: 1..10]
  int hashMemoryKib = 64 * 1024;     // [Limit: 8..1048576]
  int failuresBeforeLock = 5;        // [Limit: 1..100] wrong passwords in a row per account
  double lockSeconds = 30;           // [Limit: > 0] first lock; each further one doubles, up to 15 minutes
  int failuresPerAddressMinute = 20; // [Limit: 1..10000] wrong passwords a minute from one address
  int registrationsPerHour = 10;     // [Limit: 0..10000] accounts one address may create in an hour
  int accountsPerAddress = 50;       // [Limit: 1..1000000] accounts one address may create in all
  int cloudSaveBytes = 1024 * 1024;  // [Limit: 1024..67108864] largest cloud copy of a save (compressed)
  HashPoolLimits hashPool;           // where and how many password hashes run at once
  ComplianceRules compliance = DefaultComplianceRules();
};

// Who is asking, as the network front knows it.
struct AccountCaller {
  std::uint64_t session = 0;  // one per connection
  std::string address;        // what per-address limits count it as
  std::string peer;           // for logs
  std::function<void(net::Frame)> push;  // sends an event on this connection while it is open
};

class Accounts {
 public:
  using Clock = std::chrono::system_clock;
  using Reply = std::function<void(net::Frame)>;

  Accounts(asio::io_context& io, AccountSettings settings);
  ~Accounts();
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  // Opens (or creates) the account file and the server's key pair beside it (path + ".key",
  // readable by the server only); false with the reason.
  bool Open(const std::string& path, std::string* error);
  // The same with the accounts in the given store (the key pair still at keyPath + ".key").
  bool Open(const std::string& keyPath, std::unique_ptr<AccountStore> store, std::string* error);
  // The rules of wrong-password locks the settings give.
  static LockRules LockRulesOf(const AccountSettings& settings);
  const std::string& PublicKey() const { return publicKey_; }
  // Only the key pair (for --print-key).
  bool OpenKey(const std::string& path, std::string* error) { return LoadOrCreateKey(path + ".key", error); }
  std::string PublicKeyHex() const;

  static bool Handles(std::int16_t op);
  // The largest request body to read for a cloud copy: the copy's limit and room for the
  // rest; 0 when this server serves no accounts.
  std::size_t LargestRequest() const {
    return settings_.enabled ? static_cast<std::size_t>(settings_.cloudSaveBytes) + 4096 : 0;
  }
  // Answers one request through reply: at once, or (registration and sign-in, with a hash
  // pool) later on the io thread. reply runs exactly once.
  void Handle(const AccountCaller& caller, const net::Frame& request, Reply reply);
  // The response to one request, hashing on the calling thread (without a hash pool).
  net::Frame Handle(const AccountCaller& caller, const net::Frame& request);
  // Hashes passwords on this pool from now on (not owned; it must outlive the requests).
  void UseHashPool(HashPool* pool) { pool_ = pool; }
  // The connection is gone: its compliance watch ends.
  void SessionClosed(std::uint64_t session);

  // For tests: the clock the verdicts and tokens use.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

 private:
  using Account = AccountRecord;
  struct Watch {
    std::string unionid;
    std::shared_ptr<asio::steady_timer> timer;
  };

  void Register(const AccountCaller& c, const net::Frame& r, const Reply& reply);
  void SignIn(const AccountCaller& c, const net::Frame& r, const Reply& reply);
  // Runs work (a hash) on the pool and then on the io thread, answering "busy" when the
  // pool is full and "server error" when then throws.
  void Hash(const AccountCaller& c, std::int16_t op, std::function<void()> work, std::function<void()> then,
            const Reply& reply);
  // Seconds until the address may register again: 0 now, -1 never (it has made its accounts).
  int RegistrationWait(const std::string& address);
  net::Frame Profile(const net::Frame& r);
  net::Frame ComplianceStart(const AccountCaller& c, const net::Frame& r);
  net::Frame ComplianceEnter(const AccountCaller& c, const net::Frame& r);
  net::Frame SignOut(const net::Frame& r);
  net::Frame CloudPut(const AccountCaller& c, const net::Frame& r);
  net::Frame CloudGet(const net::Frame& r);

  bool ClientKnown(const net::Frame& r) const;
  std::optional<Account> FindByName(const std::string& name);
  std::optional<Account> FindByToken(const std::string& token);
  std::string IssueToken(const std::string& unionid);
  void WatchUntil(const AccountCaller& c, const std::string& unionid, std::time_t until);

  asio::io_context& io_;
  AccountSettings settings_;
  std::unique_ptr<AccountStore> store_;
  // The password of a request, opened from its seal; nothing when it is missing or not sealed
  // to this server.
  std::optional<std::string> OpenPassword(const net::Frame& r) const;
  bool LoadOrCreateKey(const std::string& path, std::string* error);

  std::string publicKey_, secretKey_;  // X25519, for sealed passwords
  std::string dummyHash_;  // verified against for unknown names, so they cost what real ones do
  std::map<std::uint64_t, Watch> watches_;
  std::map<std::string, int> registering_;  // registrations being hashed, by address
  HashPool* pool_ = nullptr;
};

}  // namespace lb
