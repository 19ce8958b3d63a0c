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
// Redis itself. Every change is one Lua script, so it is atomic across servers; an upload
// of a known name is one script call (one round trip) that also answers with the row's
// ranks and, when they moved, the top rows.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "RankingStore.h"
#include "RedisClient.h"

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

std::string RowText(const StoredPlayer& p) {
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
local version = redis.call('INCR', KEYS[7])
redis.call('ZADD', KEYS[9], version, id)
if top then redis.call('INCR', KEYS[8]) end
return id
)lua";

// KEYS: rows, by_level, by_floor, by_vip, version, top_version, changes
// ARGV: id, level, floor, vip, record, member, top rows
constexpr const char* kUpdateRow = R"lua(
local function update(old)
  redis.call('HSET', KEYS[1], ARGV[1], ARGV[5])
  -- Only the keys whose value changed move; their rank after is kept for the answer.
  local before = {string.match(old, '^(%-?%d+)|(%-?%d+)|(%-?%d+)|')}
  local top = false
  local ranks = {}
  for k = 2, 4 do
    if before[k - 1] ~= ARGV[k] then
      if redis.call('ZREVRANK', KEYS[k], ARGV[6]) < tonumber(ARGV[7]) then top = true end
      redis.call('ZADD', KEYS[k], ARGV[k], ARGV[6])
      ranks[k] = redis.call('ZREVRANK', KEYS[k], ARGV[6])
      if ranks[k] < tonumber(ARGV[7]) then top = true end
    end
  end
  local version = redis.call('INCR', KEYS[5])
  redis.call('ZADD', KEYS[7], version, ARGV[1])
  if top then redis.call('INCR', KEYS[6]) end
  return ranks
end
)lua";

const std::string kUpdateScript = std::string(kUpdateRow) + R"lua(
local old = redis.call('HGET', KEYS[1], ARGV[1])
if not old then return 0 end
update(old)
return 1
)lua";

// The same keys and arguments. Answers {present, changed, rank by level, by floor, by VIP}.
const std::string kRecordScript = std::string(kUpdateRow) + R"lua(
local old = redis.call('HGET', KEYS[1], ARGV[1])
if not old then return {0} end
local changed = 0
local ranks = {}
if old ~= ARGV[5] then
  ranks = update(old)
  changed = 1
end
local out = {1, changed}
for k = 2, 4 do out[#out + 1] = ranks[k] or redis.call('ZREVRANK', KEYS[k], ARGV[6]) end
return out
)lua";

// KEYS: top_version, by_level, by_floor, by_vip, rows. ARGV: the top version the caller
// knows, the top rows. Answers {top version} and, when it is not the caller's, three arrays
// of id, record, id, record, ...
constexpr const char* kTopIfMovedScript = R"lua(
local tv = redis.call('GET', KEYS[1]) or '0'
local out = {tv}
if tv == ARGV[1] then return out end
for k = 2, 4 do
  local rows = {}
  for i, member in ipairs(redis.call('ZREVRANGE', KEYS[k], 0, tonumber(ARGV[2]) - 1)) do
    local id = string.format('%.0f', 99999999999999 - tonumber(member))
    rows[2 * i - 1] = id
    rows[2 * i] = redis.call('HGET', KEYS[5], id) or ''
  end
  out[#out + 1] = rows
end
return out
)lua";

// KEYS: version, changes, rows. ARGV: the version the caller has read. Answers the version
// now, then id, record, id, record, ... of the rows changed since.
constexpr const char* kChangedScript = R"lua(
local out = {redis.call('GET', KEYS[1]) or '0'}
for _, id in ipairs(redis.call('ZRANGEBYSCORE', KEYS[2], '(' .. ARGV[1], '+inf')) do
  out[#out + 1] = id
  out[#out + 1] = redis.call('HGET', KEYS[3], id) or ''
end
return out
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

const RedisScript kFind(kFindScript), kInsert(kInsertScript), kUpdate(kUpdateScript), kRecord(kRecordScript),
    kTopIfMoved(kTopIfMovedScript), kChanged(kChangedScript), kRanks(kRanksScript), kTop(kTopScript);

std::string_view Text(const redisReply& r) {
  return r.type == REDIS_REPLY_STRING || r.type == REDIS_REPLY_STATUS ? std::string_view(r.str, r.len)
                                                                      : std::string_view();
}

// Rows given as id, record, id, record, ...; a record that cannot be read is left out.
std::vector<StoredPlayer> RowsOf(const redisReply& r, std::size_t from = 0) {
  std::vector<StoredPlayer> out;
  if (r.type != REDIS_REPLY_ARRAY) throw StoreError("unexpected reply for rows: " + Describe(r));
  for (std::size_t i = from; i + 1 < r.elements; i += 2) {
    StoredPlayer p;
    p.id = ToInt(Text(*r.element[i]));
    if (ParseRecord(Text(*r.element[i + 1]), p)) out.push_back(std::move(p));
  }
  return out;
}

class RedisStore final : public SharedRankingStore {
 public:
  RedisStore(std::unique_ptr<RedisLink> link, const std::string& p) : redis_(std::move(link)) {
    names_ = p + "names";
    rows_ = p + "rows";
    zsets_[0] = p + "by_level";
    zsets_[1] = p + "by_floor";
    zsets_[2] = p + "by_vip";
    nextId_ = p + "next_id";
    version_ = p + "version";
    topVersion_ = p + "top_version";
    changes_ = p + "changes";
    redis_.TryOpen();
  }

  std::vector<StoredPlayer> LoadAll() override {
    std::vector<StoredPlayer> rows;
    std::string cursor = "0";
    do {
      ReplyPtr r = redis_.Command({"HSCAN", rows_, cursor, "COUNT", "1000"});
      if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || r->element[1]->type != REDIS_REPLY_ARRAY)
        throw StoreError("unexpected HSCAN reply");
      cursor = std::string(Text(*r->element[0]));
      const redisReply* items = r->element[1];
      for (std::size_t i = 0; i + 1 < items->elements; i += 2) {
        StoredPlayer p;
        p.id = ToInt(Text(*items->element[i]));
        if (!ParseRecord(Text(*items->element[i + 1]), p))
          throw StoreError("row " + std::to_string(p.id) + " cannot be read");
        rows.push_back(std::move(p));
      }
    } while (cursor != "0" && !cursor.empty());
    std::sort(rows.begin(), rows.end(), [](const StoredPlayer& a, const StoredPlayer& b) { return a.id < b.id; });
    return rows;
  }

  void Begin() override {}
  void Commit() override {}
  void Rollback() override {}

  void UpdateValues(const StoredPlayer& p) override {
    ReplyPtr r = redis_.Eval(kUpdate, UpdateKeys(), UpdateArgs(p));
    if (r->type != REDIS_REPLY_INTEGER || r->integer != 1)
      throw StoreError("cannot update a player: row " + std::to_string(p.id) + " is not there");
  }

  // One pipeline: a script call per upload, then the top rows if they moved.
  SharedRecords RecordAll(const std::vector<StoredPlayer>& players, std::uint64_t knownTopVersion,
                          std::size_t topRows) override {
    std::vector<RedisClient::Call> calls;
    calls.reserve(players.size() + 1);
    for (const StoredPlayer& p : players) calls.push_back({&kRecord, UpdateKeys(), UpdateArgs(p, topRows)});
    calls.push_back({&kTopIfMoved, {topVersion_, zsets_[0], zsets_[1], zsets_[2], rows_},
                     {std::to_string(knownTopVersion), std::to_string(topRows)}});
    std::vector<ReplyPtr> replies = redis_.EvalAll(calls);
    SharedRecords out;
    out.each.resize(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
      const redisReply& r = *replies[i];
      if (r.type != REDIS_REPLY_ARRAY || r.elements < 1 || r.element[0]->type != REDIS_REPLY_INTEGER)
        throw StoreError("unexpected reply for an upload: " + Describe(r));
      if (r.element[0]->integer == 0) continue;
      if (r.elements != 5) throw StoreError("unexpected reply for an upload");
      SharedRecords::One& one = out.each[i];
      one.present = true;
      one.changed = r.element[1]->integer == 1;
      for (std::size_t k = 0; k < 3; ++k) {
        if (r.element[2 + k]->type != REDIS_REPLY_INTEGER)
          throw StoreError("the row of \"" + players[i].name + "\" has no rank");
        one.ranks[k] = static_cast<std::uint64_t>(r.element[2 + k]->integer) + 1;
      }
    }
    const redisReply& top = *replies.back();
    if (top.type != REDIS_REPLY_ARRAY || (top.elements != 1 && top.elements != 4))
      throw StoreError("unexpected reply for the top rows: " + Describe(top));
    out.topVersion = static_cast<std::uint64_t>(ToInt(Text(*top.element[0])));
    if (top.elements == 4) {
      out.hasTop = true;
      for (std::size_t k = 0; k < 3; ++k) out.top[k] = RowsOf(*top.element[1 + k]);
    }
    return out;
  }

  std::optional<std::vector<StoredPlayer>> ChangedSince(std::uint64_t since, std::uint64_t* version) override {
    ReplyPtr r = redis_.Eval(kChanged, {version_, changes_, rows_}, {std::to_string(since)});
    if (r->type != REDIS_REPLY_ARRAY || r->elements < 1) throw StoreError("unexpected reply for the changed rows");
    *version = static_cast<std::uint64_t>(ToInt(Text(*r->element[0])));
    std::vector<StoredPlayer> rows = RowsOf(*r, 1);
    std::sort(rows.begin(), rows.end(), [](const StoredPlayer& a, const StoredPlayer& b) { return a.id < b.id; });
    return rows;
  }

  std::optional<StoredPlayer> Find(const std::string& name) override {
    ReplyPtr r = redis_.Eval(kFind, {names_, rows_}, {name});
    if (r->type == REDIS_REPLY_NIL) return std::nullopt;
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || r->element[1]->type != REDIS_REPLY_STRING)
      throw StoreError("the row of \"" + name + "\" cannot be read");
    StoredPlayer p;
    p.id = ToInt(Text(*r->element[0]));
    if (!ParseRecord(Text(*r->element[1]), p)) throw StoreError("the row of \"" + name + "\" cannot be read");
    return p;
  }

  bool InsertIfAbsent(StoredPlayer& p) override {
    ReplyPtr r = redis_.Eval(kInsert,
                             {names_, rows_, zsets_[0], zsets_[1], zsets_[2], nextId_, version_, topVersion_, changes_},
                             {p.name, std::to_string(p.level), std::to_string(p.floor), std::to_string(p.vip), RowText(p),
                              std::to_string(kTopRows)});
    if (r->type != REDIS_REPLY_INTEGER) throw StoreError("cannot add a player: unexpected reply");
    if (r->integer == 0) return false;
    p.id = r->integer;
    return true;
  }

  std::uint64_t Version() override { return Counter(version_); }
  std::uint64_t TopVersion() override { return Counter(topVersion_); }

  std::size_t Count() override {
    ReplyPtr r = redis_.Command({"HLEN", names_});
    if (r->type != REDIS_REPLY_INTEGER) throw StoreError("unexpected reply for the count: " + Describe(*r));
    return static_cast<std::size_t>(r->integer);
  }

  std::vector<StoredPlayer> Top(int key, std::size_t n) override {
    ReplyPtr r = redis_.Eval(kTop, {zsets_[std::clamp(key, 0, 2)], rows_}, {std::to_string(n)});
    return RowsOf(*r);
  }

  std::optional<std::array<std::uint64_t, 3>> Ranks(const std::string& name) override {
    ReplyPtr r = redis_.Eval(kRanks, {names_, zsets_[0], zsets_[1], zsets_[2]}, {name});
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
  std::vector<std::string> UpdateKeys() const {
    return {rows_, zsets_[0], zsets_[1], zsets_[2], version_, topVersion_, changes_};
  }
  static std::vector<std::string> UpdateArgs(const StoredPlayer& p, std::size_t topRows = kTopRows) {
    return {std::to_string(p.id), std::to_string(p.level), std::to_string(p.floor), std::to_string(p.vip),
            RowText(p), OrderKey(p.id), std::to_string(topRows)};
  }

  std::uint64_t Counter(const std::string& key) {
    ReplyPtr r = redis_.Command({"GET", key});
    if (r->type == REDIS_REPLY_NIL) return 0;
    return static_cast<std::uint64_t>(ToInt(Text(*r)));
  }

  RedisClient redis_;
  std::string names_, rows_, nextId_, version_, topVersion_, changes_;
  std::array<std::string, 3> zsets_;
};

}  // namespace

std::unique_ptr<SharedRankingStore> OpenRedisStore(const RedisOptions& options) {
  return std::make_unique<RedisStore>(MakeRedisLink(options), options.prefix);
}

std::unique_ptr<SharedRankingStore> OpenRedisStore(std::unique_ptr<RedisLink> link, const std::string& prefix) {
  return std::make_unique<RedisStore>(std::move(link), prefix);
}

SharedRecords SharedRankingStore::RecordAll(const std::vector<StoredPlayer>& players, std::uint64_t knownTopVersion,
                                            std::size_t topRows) {
  SharedRecords out;
  for (const StoredPlayer& player : players) {
    SharedRecords::One& one = out.each.emplace_back();
    std::optional<StoredPlayer> stored = Find(player.name);
    if (!stored || stored->id != player.id) continue;
    one.present = true;
    one.changed = stored->level != player.level || stored->floor != player.floor || stored->vip != player.vip;
    if (one.changed) UpdateValues(player);
    if (std::optional<std::array<std::uint64_t, 3>> ranks = Ranks(player.name)) one.ranks = *ranks;
  }
  out.topVersion = TopVersion();
  if (out.topVersion != knownTopVersion) {
    out.hasTop = true;
    for (int k = 0; k < 3; ++k) out.top[static_cast<std::size_t>(k)] = Top(k, topRows);
  }
  return out;
}

}  // namespace lb
