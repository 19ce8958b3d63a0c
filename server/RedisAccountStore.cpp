// The accounts of every server on one Redis. Keys, after the configured prefix and "acct:":
//   name:<name>       hash: hash, birth, unionid, created (seconds)
//   union:<unionid>   the account's name
//   token:<hash>      hash: unionid, expires (seconds); Redis drops it when it expires
//   lock:<name>       hash: failures (in a row), locks (so far), until, last (milliseconds);
//                     dropped a day after the last wrong password
//   events:<key>      sorted set of events by time (milliseconds), dropped with its window
//   cloud:<unionid>   hash: version, date, level, save: the newest cloud copy of the save
//   cloud-backup:<unionid>  the same for the copy before it
// Account names are letters, digits and "_-." only, so they read the same inside key names.
// Each change is one script, so two servers never split an account or a count.
#include <sodium.h>

#include <charconv>

#include "AccountStore.h"
#include "RedisClient.h"

namespace lb {

namespace {

const RedisScript kCreateScript(R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'hash', ARGV[1], 'birth', ARGV[2], 'unionid', ARGV[3], 'created', ARGV[4])
redis.call('SET', KEYS[2], ARGV[5])
return 1
)lua");

// The token's account is found through its unionid, a key only the script can name.
const RedisScript kFindByTokenScript(R"lua(
local t = redis.call('HMGET', KEYS[1], 'unionid', 'expires')
if not t[1] or not t[2] or tonumber(t[2]) <= tonumber(ARGV[2]) then return false end
local name = redis.call('GET', ARGV[1] .. 'union:' .. t[1])
if not name then return false end
local a = redis.call('HMGET', ARGV[1] .. 'name:' .. name, 'hash', 'birth', 'unionid')
if not a[1] or not a[2] or a[3] ~= t[1] then return false end
return {name, a[1], a[2], a[3]}
)lua");

const RedisScript kAddTokenScript(R"lua(
redis.call('HSET', KEYS[1], 'unionid', ARGV[1], 'expires', ARGV[2])
redis.call('EXPIREAT', KEYS[1], ARGV[2])
return 1
)lua");

// KEYS: the address's failures, the name's lock. ARGV: now (ms), failures a minute allowed.
const RedisScript kLockedForScript(R"lua(
local now = tonumber(ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', '(' .. string.format('%.0f', now - 60000))
if redis.call('ZCARD', KEYS[1]) >= tonumber(ARGV[2]) then
  local first = redis.call('ZRANGE', KEYS[1], 0, 0, 'WITHSCORES')
  return math.max(1, math.ceil((60000 - (now - tonumber(first[2]))) / 1000))
end
local untilms = tonumber(redis.call('HGET', KEYS[2], 'until') or '0')
if untilms <= now then return 0 end
return math.max(1, math.ceil((untilms - now) / 1000))
)lua");

// KEYS: the address's failures, the name's lock. ARGV: now (ms), failures before a lock,
// the first lock's seconds, the longest lock's seconds, a member unique to this failure.
// Answers the seconds of the lock set, or 0.
const RedisScript kFailedScript(R"lua(
local now = tonumber(ARGV[1])
redis.call('ZADD', KEYS[1], now, ARGV[5])
redis.call('PEXPIRE', KEYS[1], 60000)
local failures = redis.call('HINCRBY', KEYS[2], 'failures', 1)
redis.call('HSET', KEYS[2], 'last', string.format('%.0f', now))
local seconds = 0
if failures >= tonumber(ARGV[2]) then
  local locks = tonumber(redis.call('HGET', KEYS[2], 'locks') or '0')
  seconds = math.min(tonumber(ARGV[4]), tonumber(ARGV[3]) * 2 ^ math.min(locks, 20))
  redis.call('HSET', KEYS[2], 'until', string.format('%.0f', now + seconds * 1000), 'locks', locks + 1, 'failures', 0)
end
redis.call('PEXPIRE', KEYS[2], string.format('%.0f', 86400000 + seconds * 1000))
return string.format('%.3f', seconds)
)lua");

// KEYS: the events. ARGV: now (ms), the window (ms), and for adding a unique member.
const RedisScript kCountEventsScript(R"lua(
local now = tonumber(ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', '(' .. string.format('%.0f', now - tonumber(ARGV[2])))
if ARGV[3] then
  redis.call('ZADD', KEYS[1], now, ARGV[3])
  redis.call('PEXPIRE', KEYS[1], ARGV[2])
end
return redis.call('ZCARD', KEYS[1])
)lua");

// KEYS: the newest copy, its backup. ARGV: version, date, level, save. Answers {1, version}
// when kept, {0, the newest version} when that is not older.
const RedisScript kPutCloudScript(R"lua(
local newest = redis.call('HGET', KEYS[1], 'version')
if newest and tonumber(newest) >= tonumber(ARGV[1]) then return {0, newest} end
if newest then redis.call('RENAME', KEYS[1], KEYS[2]) end
redis.call('HSET', KEYS[1], 'version', ARGV[1], 'date', ARGV[2], 'level', ARGV[3], 'save', ARGV[4])
return {1, ARGV[1]}
)lua");

std::string Ms(AccountStore::Clock::time_point t) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}
std::string Secs(AccountStore::Clock::time_point t) { return std::to_string(AccountStore::Clock::to_time_t(t)); }

std::string Unique(AccountStore::Clock::time_point t) {
  unsigned char b[8];
  randombytes_buf(b, sizeof b);
  char hex[sizeof b * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, b, sizeof b);
  return Ms(t) + ":" + hex;
}

std::string Str(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len)
                                                                               : std::string();
}

class RedisAccountStore final : public AccountStore {
 public:
  RedisAccountStore(std::unique_ptr<RedisLink> link, const std::string& prefix, LockRules rules)
      : redis_(std::move(link)), prefix_(prefix + "acct:"), rules_(rules) {
    redis_.TryOpen();
  }

  std::optional<AccountRecord> FindByName(const std::string& name) override {
    ReplyPtr r = redis_.Command({"HMGET", prefix_ + "name:" + name, "hash", "birth", "unionid"});
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 3) throw StoreError("unexpected reply for an account: " + Describe(*r));
    if (r->element[0]->type != REDIS_REPLY_STRING) return std::nullopt;
    return AccountRecord{name, Str(r->element[0]), Str(r->element[1]), Str(r->element[2])};
  }

  std::optional<AccountRecord> FindByToken(const std::string& tokenHash, Clock::time_point now) override {
    ReplyPtr r = redis_.Eval(kFindByTokenScript, {prefix_ + "token:" + tokenHash},
                             {prefix_, Secs(now)});
    if (r->type == REDIS_REPLY_NIL) return std::nullopt;
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 4) throw StoreError("unexpected reply for a token: " + Describe(*r));
    return AccountRecord{Str(r->element[0]), Str(r->element[1]), Str(r->element[2]), Str(r->element[3])};
  }

  bool Create(const AccountRecord& a, Clock::time_point now) override {
    ReplyPtr r = redis_.Eval(kCreateScript, {prefix_ + "name:" + a.name, prefix_ + "union:" + a.unionid},
                             {a.hash, a.birth, a.unionid, Secs(now), a.name});
    if (r->type != REDIS_REPLY_INTEGER) throw StoreError("unexpected reply for a new account: " + Describe(*r));
    return r->integer == 1;
  }

  void AddToken(const std::string& tokenHash, const std::string& unionid, Clock::time_point expires,
                Clock::time_point) override {
    redis_.Eval(kAddTokenScript, {prefix_ + "token:" + tokenHash}, {unionid, Secs(expires)});
  }

  void DropToken(const std::string& tokenHash) override { redis_.Command({"DEL", prefix_ + "token:" + tokenHash}); }

  int LockedFor(const std::string& name, const std::string& address, Clock::time_point now) override {
    ReplyPtr r = redis_.Eval(kLockedForScript, {FailuresKey(address), LockKey(name)},
                             {Ms(now), std::to_string(rules_.failuresPerAddressMinute)});
    if (r->type != REDIS_REPLY_INTEGER) throw StoreError("unexpected reply for a lock: " + Describe(*r));
    return static_cast<int>(r->integer);
  }

  double Failed(const std::string& name, const std::string& address, Clock::time_point now) override {
    ReplyPtr r = redis_.Eval(kFailedScript, {FailuresKey(address), LockKey(name)},
                             {Ms(now), std::to_string(rules_.failuresBeforeLock), std::to_string(rules_.lockSeconds),
                              std::to_string(rules_.maxLockSeconds), Unique(now)});
    const std::string text = Str(r.get());
    double seconds = 0;
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    return seconds;
  }

  void Succeeded(const std::string& name) override { redis_.Command({"DEL", LockKey(name)}); }

  int CountEvents(const std::string& key, std::chrono::seconds window, Clock::time_point now) override {
    return Events(key, window, now, false);
  }
  void AddEvent(const std::string& key, std::chrono::seconds window, Clock::time_point now) override {
    Events(key, window, now, true);
  }

  bool PutCloudSave(const std::string& unionid, const CloudSave& copy, std::int64_t* newestVersion) override {
    ReplyPtr r = redis_.Eval(kPutCloudScript, {CloudKey(unionid, false), CloudKey(unionid, true)},
                             {std::to_string(copy.version), copy.date, std::to_string(copy.teamLevel), copy.save});
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || r->element[0]->type != REDIS_REPLY_INTEGER)
      throw StoreError("unexpected reply for a cloud copy: " + Describe(*r));
    if (newestVersion) *newestVersion = Number(Str(r->element[1]));
    return r->element[0]->integer == 1;
  }

  std::optional<CloudSave> GetCloudSave(const std::string& unionid, bool backup) override {
    ReplyPtr r = redis_.Command({"HMGET", CloudKey(unionid, backup), "version", "date", "level", "save"});
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 4) throw StoreError("unexpected reply for a cloud copy: " + Describe(*r));
    if (r->element[0]->type != REDIS_REPLY_STRING) return std::nullopt;
    CloudSave c;
    c.version = Number(Str(r->element[0]));
    c.date = Str(r->element[1]);
    c.teamLevel = static_cast<int>(Number(Str(r->element[2])));
    c.save = Str(r->element[3]);
    return c;
  }

 private:
  std::string FailuresKey(const std::string& address) const { return prefix_ + "events:failed:" + address; }
  std::string LockKey(const std::string& name) const { return prefix_ + "lock:" + name; }
  std::string CloudKey(const std::string& unionid, bool backup) const {
    return prefix_ + (backup ? "cloud-backup:" : "cloud:") + unionid;
  }
  static std::int64_t Number(const std::string& text) {
    std::int64_t n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
  }

  int Events(const std::string& key, std::chrono::seconds window, Clock::time_point now, bool add) {
    std::vector<std::string> args = {Ms(now), std::to_string(std::chrono::milliseconds(window).count())};
    if (add) args.push_back(Unique(now));
    ReplyPtr r = redis_.Eval(kCountEventsScript, {prefix_ + "events:" + key}, args);
    if (r->type != REDIS_REPLY_INTEGER) throw StoreError("unexpected reply for a count: " + Describe(*r));
    return static_cast<int>(r->integer);
  }

  RedisClient redis_;
  std::string prefix_;
  LockRules rules_;
};

}  // namespace

std::unique_ptr<AccountStore> OpenRedisAccountStore(const RedisOptions& options, LockRules rules) {
  return std::make_unique<RedisAccountStore>(MakeRedisLink(options), options.prefix, rules);
}

std::unique_ptr<AccountStore> OpenRedisAccountStore(std::unique_ptr<RedisLink> link, const std::string& prefix,
                                                    LockRules rules) {
  return std::make_unique<RedisAccountStore>(std::move(link), prefix, rules);
}

}  // namespace lb
