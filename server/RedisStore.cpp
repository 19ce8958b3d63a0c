// The Redis engine of the ranking store, for several servers sharing one board.
//
// Keys (each after the configured prefix):
//   names           hash: name -> id
//   rows            hash: id -> "level|floor|vip|salt hex|token hash hex|name"
//   by_level, by_floor, by_vip
//                   sorted sets: score = the value, member = the row's order key
//   next_id         the last id given out
//   version         counts the changes, so servers can tell their copies are stale
//   top_version     counts the changes that touched the first 100 rows of a key, so servers
//                   keep their copy of the top rows until one did
//
// The order key is 99999999999999 - id, written with 14 digits. Redis ranks members of
// equal score by their bytes, and in reverse for a descending range, so among equal values
// the smaller id (the earlier first upload) comes first: the board's tie rule, kept by
// Redis itself. Every change is one Lua script, so it is atomic across servers.
#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>

#include "RankingStore.h"

namespace lb {

namespace {

constexpr std::int64_t kOrderBase = 99999999999999;
constexpr int kTopRows = 100;  // the rows of a compact answer

std::string OrderKey(std::int64_t id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%014lld", static_cast<long long>(kOrderBase - id));
  return buf;
}

std::string Hex(const net::Bytes& b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (std::uint8_t c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

bool FromHex(std::string_view s, net::Bytes& out) {
  if (s.size() % 2) return false;
  out.clear();
  for (std::size_t i = 0; i < s.size(); i += 2) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
    if (ec != std::errc() || end != s.data() + i + 2) return false;
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

std::string Record(const StoredPlayer& p) {
  return std::to_string(p.level) + "|" + std::to_string(p.floor) + "|" + std::to_string(p.vip) + "|" + Hex(p.salt) +
         "|" + Hex(p.tokenHash) + "|" + p.name;
}

bool ParseRecord(std::string_view r, StoredPlayer& p) {
  std::string_view f[5];
  for (auto& field : f) {
    const std::size_t bar = r.find('|');
    if (bar == std::string_view::npos) return false;
    field = r.substr(0, bar);
    r.remove_prefix(bar + 1);
  }
  auto num = [](std::string_view s, int& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
  };
  if (!num(f[0], p.level) || !num(f[1], p.floor) || !num(f[2], p.vip)) return false;
  if (!FromHex(f[3], p.salt) || !FromHex(f[4], p.tokenHash)) return false;
  p.name = std::string(r);
  return true;
}

std::int64_t ToInt(std::string_view s) {
  std::int64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

constexpr const char* kFindScript = R"lua(
local id = redis.call('HGET', KEYS[1], ARGV[1])
if not id then return false end
return {id, redis.call('HGET', KEYS[2], id)}
)lua";

// Both bump top_version when the row is among the first rows of a key (before or after);
// their last argument says how many rows that is.
constexpr const char* kInsertScript = R"lua(
if redis.call('HEXISTS', KEYS[1], ARGV[1]) == 1 then return 0 end
local id = redis.call('INCR', KEYS[6])
redis.call('HSET', KEYS[1], ARGV[1], id)
redis.call('HSET', KEYS[2], id, ARGV[5])
local member = string.format('%014.0f', 99999999999999 - id)
local top = false
for k = 3, 5 do
  redis.call('ZADD', KEYS[k], ARGV[k - 1], member)
  if redis.call('ZREVRANK', KEYS[k], member) < tonumber(ARGV[6]) then top = true end
end
redis.call('INCR', KEYS[7])
if top then redis.call('INCR', KEYS[8]) end
return id
)lua";

constexpr const char* kUpdateScript = R"lua(
if redis.call('HEXISTS', KEYS[1], ARGV[1]) == 0 then return 0 end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[5])
local top = false
for k = 2, 4 do
  if redis.call('ZREVRANK', KEYS[k], ARGV[6]) < tonumber(ARGV[7]) then top = true end
  redis.call('ZADD', KEYS[k], ARGV[k], ARGV[6])
  if redis.call('ZREVRANK', KEYS[k], ARGV[6]) < tonumber(ARGV[7]) then top = true end
end
redis.call('INCR', KEYS[5])
if top then redis.call('INCR', KEYS[6]) end
return 1
)lua";

constexpr const char* kRanksScript = R"lua(
local id = redis.call('HGET', KEYS[1], ARGV[1])
if not id then return false end
local member = string.format('%014.0f', 99999999999999 - tonumber(id))
return {redis.call('ZREVRANK', KEYS[2], member), redis.call('ZREVRANK', KEYS[3], member),
        redis.call('ZREVRANK', KEYS[4], member)}
)lua";

constexpr const char* kTopScript = R"lua(
local members = redis.call('ZREVRANGE', KEYS[1], 0, tonumber(ARGV[1]) - 1)
local out = {}
for i, member in ipairs(members) do
  local id = string.format('%.0f', 99999999999999 - tonumber(member))
  out[2 * i - 1] = id
  out[2 * i] = redis.call('HGET', KEYS[2], id) or ''
end
return out
)lua";

using ReplyPtr = std::unique_ptr<redisReply, void (*)(void*)>;

class RedisStore final : public SharedRankingStore {
 public:
  explicit RedisStore(RedisOptions o) : o_(std::move(o)) {
    const std::string p = o_.prefix;
    names_ = p + "names";
    rows_ = p + "rows";
    zsets_[0] = p + "by_level";
    zsets_[1] = p + "by_floor";
    zsets_[2] = p + "by_vip";
    nextId_ = p + "next_id";
    version_ = p + "version";
    topVersion_ = p + "top_version";
    Connect();
  }
  ~RedisStore() override {
    if (ctx_) redisFree(ctx_);
  }

  std::vector<StoredPlayer> LoadAll() override {
    std::vector<StoredPlayer> rows;
    std::string cursor = "0";
    do {
      ReplyPtr r = Command({"HSCAN", rows_, cursor, "COUNT", "1000"});
      if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) throw StoreError("unexpected HSCAN reply");
      cursor.assign(r->element[0]->str, r->element[0]->len);
      const redisReply* items = r->element[1];
      for (std::size_t i = 0; i + 1 < items->elements; i += 2) {
        StoredPlayer p;
        p.id = ToInt({items->element[i]->str, items->element[i]->len});
        if (!ParseRecord({items->element[i + 1]->str, items->element[i + 1]->len}, p))
          throw StoreError("row " + std::to_string(p.id) + " cannot be read");
        rows.push_back(std::move(p));
      }
    } while (cursor != "0");
    std::sort(rows.begin(), rows.end(), [](const StoredPlayer& a, const StoredPlayer& b) { return a.id < b.id; });
    return rows;
  }

  void Begin() override {}
  void Commit() override {}
  void Rollback() override {}

  void UpdateValues(const StoredPlayer& p) override {
    ReplyPtr r = Command({"EVAL", kUpdateScript, "6", rows_, zsets_[0], zsets_[1], zsets_[2], version_, topVersion_,
                          std::to_string(p.id), std::to_string(p.level), std::to_string(p.floor), std::to_string(p.vip),
                          Record(p), OrderKey(p.id), std::to_string(kTopRows)});
    if (r->type != REDIS_REPLY_INTEGER || r->integer != 1)
      throw StoreError("cannot update a player: row " + std::to_string(p.id) + " is not there");
  }

  std::optional<StoredPlayer> Find(const std::string& name) override {
    ReplyPtr r = Command({"EVAL", kFindScript, "2", names_, rows_, name});
    if (r->type == REDIS_REPLY_NIL) return std::nullopt;
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || r->element[1]->type != REDIS_REPLY_STRING)
      throw StoreError("the row of \"" + name + "\" cannot be read");
    StoredPlayer p;
    p.id = ToInt({r->element[0]->str, r->element[0]->len});
    if (!ParseRecord({r->element[1]->str, r->element[1]->len}, p)) throw StoreError("the row of \"" + name + "\" cannot be read");
    return p;
  }

  bool InsertIfAbsent(StoredPlayer& p) override {
    ReplyPtr r = Command({"EVAL", kInsertScript, "8", names_, rows_, zsets_[0], zsets_[1], zsets_[2], nextId_, version_,
                          topVersion_, p.name, std::to_string(p.level), std::to_string(p.floor),
                          std::to_string(p.vip), Record(p), std::to_string(kTopRows)});
    if (r->type != REDIS_REPLY_INTEGER) throw StoreError("cannot add a player: unexpected reply");
    if (r->integer == 0) return false;
    p.id = r->integer;
    return true;
  }

  std::uint64_t Version() override { return Counter(version_); }
  std::uint64_t TopVersion() override { return Counter(topVersion_); }

  std::size_t Count() override {
    ReplyPtr r = Command({"HLEN", names_});
    return static_cast<std::size_t>(r->integer);
  }

  std::vector<StoredPlayer> Top(int key, std::size_t n) override {
    ReplyPtr r = Command({"EVAL", kTopScript, "2", zsets_[std::clamp(key, 0, 2)], rows_, std::to_string(n)});
    if (r->type != REDIS_REPLY_ARRAY) throw StoreError("unexpected reply for the top rows");
    std::vector<StoredPlayer> out;
    for (std::size_t i = 0; i + 1 < r->elements; i += 2) {
      StoredPlayer p;
      p.id = ToInt({r->element[i]->str, r->element[i]->len});
      if (ParseRecord({r->element[i + 1]->str, r->element[i + 1]->len}, p)) out.push_back(std::move(p));
    }
    return out;
  }

  std::optional<std::array<std::uint64_t, 3>> Ranks(const std::string& name) override {
    ReplyPtr r = Command({"EVAL", kRanksScript, "4", names_, zsets_[0], zsets_[1], zsets_[2], name});
    if (r->type == REDIS_REPLY_NIL) return std::nullopt;
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 3) throw StoreError("unexpected reply for the ranks");
    std::array<std::uint64_t, 3> ranks{};
    for (std::size_t i = 0; i < 3; ++i) {
      if (r->element[i]->type != REDIS_REPLY_INTEGER) throw StoreError("the row of \"" + name + "\" has no rank");
      ranks[i] = static_cast<std::uint64_t>(r->element[i]->integer) + 1;
    }
    return ranks;
  }

 private:
  void Connect() {
    if (ctx_) redisFree(ctx_);
    timeval tv{};
    tv.tv_sec = static_cast<long>(o_.timeoutSeconds);
    tv.tv_usec = static_cast<long>((o_.timeoutSeconds - static_cast<double>(tv.tv_sec)) * 1e6);
    ctx_ = redisConnectWithTimeout(o_.address.c_str(), o_.port, tv);
    const std::string where = "Redis at " + o_.address + ":" + std::to_string(o_.port);
    if (!ctx_ || ctx_->err) {
      const std::string why = ctx_ ? ctx_->errstr : "out of memory";
      if (ctx_) redisFree(ctx_);
      ctx_ = nullptr;
      throw StoreError("cannot connect to " + where + ": " + why);
    }
    redisSetTimeout(ctx_, tv);
    if (!o_.password.empty()) {
      ReplyPtr r = Raw({"AUTH", o_.password});
      if (r->type == REDIS_REPLY_ERROR) throw StoreError(where + " refused the password");  // the reply may echo it: not logged
    }
    ReplyPtr pong = Raw({"PING"});
    if (pong->type == REDIS_REPLY_ERROR) throw StoreError(where + ": " + std::string(pong->str, pong->len));
  }

  ReplyPtr Raw(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    for (const auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    auto* reply = static_cast<redisReply*>(redisCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lens.data()));
    if (!reply) {
      const std::string why = ctx_->errstr;
      redisFree(ctx_);
      ctx_ = nullptr;  // connect again on the next call
      throw StoreError("Redis: " + why);
    }
    return ReplyPtr(reply, freeReplyObject);
  }

  // One command. After a broken connection the next call connects again.
  ReplyPtr Command(const std::vector<std::string>& args) {
    std::lock_guard lock(mutex_);
    if (!ctx_) Connect();
    ReplyPtr r = Raw(args);
    if (r->type == REDIS_REPLY_ERROR) throw StoreError("Redis: " + std::string(r->str, r->len));
    return r;
  }

  std::uint64_t Counter(const std::string& key) {
    ReplyPtr r = Command({"GET", key});
    if (r->type == REDIS_REPLY_NIL) return 0;
    return static_cast<std::uint64_t>(ToInt({r->str, r->len}));
  }

  template <class F>
  void Pipeline(const std::vector<std::vector<std::string>>& commands, F&& each) {
    std::lock_guard lock(mutex_);
    if (!ctx_) Connect();
    for (const auto& args : commands) {
      std::vector<const char*> argv;
      std::vector<std::size_t> lens;
      for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
      }
      redisAppendCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lens.data());
    }
    // Read every reply before judging any, so the connection stays in step.
    std::vector<ReplyPtr> replies;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      void* reply = nullptr;
      if (redisGetReply(ctx_, &reply) != REDIS_OK || !reply) {
        const std::string why = ctx_->errstr;
        redisFree(ctx_);
        ctx_ = nullptr;
        throw StoreError("Redis: " + why);
      }
      replies.emplace_back(static_cast<redisReply*>(reply), freeReplyObject);
    }
    for (std::size_t i = 0; i < replies.size(); ++i) {
      if (replies[i]->type == REDIS_REPLY_ERROR) throw StoreError("Redis: " + std::string(replies[i]->str, replies[i]->len));
      each(i, *replies[i]);
    }
  }

  RedisOptions o_;
  std::string names_, rows_, nextId_, version_, topVersion_;
  std::array<std::string, 3> zsets_;
  redisContext* ctx_ = nullptr;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<SharedRankingStore> OpenRedisStore(const RedisOptions& options) {
  return std::make_unique<RedisStore>(options);
}

}  // namespace lb
