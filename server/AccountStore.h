// Where accounts, the hashes of their access tokens and the counts of wrong passwords are
// kept. One server keeps them in a SQLite file (its counts in memory); servers that share a
// Redis keep all of it there, so any of them signs in any player and a lock set through one
// holds on all.
//
// Every call is safe from any thread and is its own atomic change. A store that cannot do
// what it was asked throws StoreError (the request then answers "try again later").
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "RankingStore.h"

namespace lb {

struct AccountRecord {
  std::string name;
  std::string hash;   // the password's Argon2id string
  std::string birth;  // YYYY-MM-DD
  std::string unionid;
};

// A cloud copy of an account's save, as the game sent it; the server never opens the save.
struct CloudSave {
  std::int64_t version = 0;  // the game's counter: each copy kept is newer than the one before
  std::string date;          // when the game saved it
  int teamLevel = 0;
  std::string save;          // the compressed save
};

// How wrong passwords lock an account and an address.
struct LockRules {
  int failuresBeforeLock = 5;         // wrong passwords in a row per account
  double lockSeconds = 30;            // the first lock; each further one doubles
  double maxLockSeconds = 15 * 60;
  int failuresPerAddressMinute = 20;  // wrong passwords a minute from one address
};

class AccountStore {
 public:
  using Clock = std::chrono::system_clock;
  virtual ~AccountStore() = default;

  virtual std::optional<AccountRecord> FindByName(const std::string& name) = 0;
  // The account owning a token (by the token's hash) that has not expired at now.
  virtual std::optional<AccountRecord> FindByToken(const std::string& tokenHash, Clock::time_point now) = 0;
  // Adds the account unless its name is taken: false then, and nothing changed.
  virtual bool Create(const AccountRecord& account, Clock::time_point now) = 0;
  virtual void AddToken(const std::string& tokenHash, const std::string& unionid, Clock::time_point expires,
                        Clock::time_point now) = 0;
  virtual void DropToken(const std::string& tokenHash) = 0;

  // Seconds before the name may be tried again from the address (0: now): the longer of the
  // name's lock and the address's wait for its minute of wrong passwords to pass.
  virtual int LockedFor(const std::string& name, const std::string& address, Clock::time_point now) = 0;
  // Counts a wrong password for the name and the address; the seconds of the lock it set, or 0.
  virtual double Failed(const std::string& name, const std::string& address, Clock::time_point now) = 0;
  // The right password: the name's run of wrong ones ends (and the doubling of its locks).
  virtual void Succeeded(const std::string& name) = 0;

  // Events counted in a sliding window under a key of the caller's (registrations from an
  // address, say): how many fell in the last `window` before now, and adding one.
  virtual int CountEvents(const std::string& key, std::chrono::seconds window, Clock::time_point now) = 0;
  virtual void AddEvent(const std::string& key, std::chrono::seconds window, Clock::time_point now) = 0;

  // Keeps the copy as the account's newest, the newest so far becoming its backup (the one
  // before that goes), in one change that is durable before it returns. Nothing changes
  // when the copy is not newer than the newest: false then, with that one's version.
  virtual bool PutCloudSave(const std::string& unionid, const CloudSave& copy, std::int64_t* newestVersion) = 0;
  // The newest copy, or with backup the one kept before it.
  virtual std::optional<CloudSave> GetCloudSave(const std::string& unionid, bool backup) = 0;
};

// Creates the folder and any missing folders above it, each for the server's user alone
// (folders already there keep their mode); false with the reason.
bool MakePrivateFolder(const std::string& folder, std::string* error);

// Opens or creates the account file (readable by the server's user only, in a folder made
// for it alone when it has to be made); throws StoreError with the reason.
std::unique_ptr<AccountStore> OpenSqliteAccountStore(const std::string& path, LockRules rules);
// The accounts of every server on this Redis, under options.prefix + "acct:"; throws
// StoreError only for what retrying cannot mend. An unreachable Redis is tried again as
// requests come, with a growing pause between tries.
std::unique_ptr<AccountStore> OpenRedisAccountStore(const RedisOptions& options, LockRules rules);
class RedisLink;
// The same over a link of the caller's (a fake one in tests and fuzzers).
std::unique_ptr<AccountStore> OpenRedisAccountStore(std::unique_ptr<RedisLink> link, const std::string& prefix,
                                                    LockRules rules);

}  // namespace lb
