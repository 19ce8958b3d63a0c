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
//   log             stream: the last changes, each with the rows it wrote (see below)
//                   and, as its consumer groups, each server's place in it: the group named
//                   by the server's mark, read by its one reader with NOACK
// (Boards written before the log also hold `changes`, a sorted set no longer used.)
//
// The order key is 99999999999999 - id, written with 14 digits. Redis ranks members of
// equal score by their bytes, and in reverse for a descending range, so among equal values
// the smaller id (the earlier first upload) comes first: the board's tie rule, kept by
// Redis itself. Every change is in a Lua script, so it is atomic across servers; the uploads
// of known names that arrive together are one script call. A server with its own copy of the
// board gets back the log's changes since its copy's version with it, in the same round trip
// (those it has not had yet, read from its place), and ranks each upload from the copy; Redis
// ranks only for a server without one.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <span>
#include <utility>

#include "AsyncRedis.h"
#include "RankingStore.h"
#include "RedisClient.h"
#include "TokenHash.h"

namespace lb {

namespace {

constexpr std::int64_t kOrderBase = 99999999999999;
constexpr int kTopRows = 100;  // the rows of a compact answer

// Hands a read of records, or the store error that stopped it, to the one waiting for them.
template <typename Read>
void DeliverRecords(Read&& read, const SharedRankingStore::Recorded& done) {
  std::optional<SharedRecords> records;
  std::string error;
  try {
    records = read();
  } catch (const StoreError& e) {
    error = e.what();
  }
  done(std::move(records), error);
}

std::string OrderKey(std::int64_t id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%014lld", static_cast<long long>(kOrderBase - id));
  return buf;
}

void AppendHex(std::string& s, const net::Bytes& b) {
  static const char digits[] = "0123456789abcdef";
  for (std::uint8_t c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
}

std::string Hex(const net::Bytes& b) {
  std::string s;
  s.reserve(b.size() * 2);
  AppendHex(s, b);
  return s;
}

// One hex digit's value, or -1 (either case, as the rows were always read).
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every row the log brings back passes here twice, on the network thread.
bool FromHex(std::string_view s, net::Bytes& out) {
  if (s.size() % 2) return false;
  out.resize(s.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = HexDigit(s[2 * i]);
    const int lo = HexDigit(s[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      out.clear();
      return false;
    }
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

std::string RowText(const StoredPlayer& p) {
  std::string s;
  s.reserve(3 * 12 + 2 * (p.salt.size() + p.tokenHash.size()) + 5 + p.name.size());
  for (int v : {p.level, p.floor, p.vip}) {
    char digits[16];
    s.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    s += '|';
  }
  AppendHex(s, p.salt);
  s += '|';
  AppendHex(s, p.tokenHash);
  s += '|';
  s += p.name;
  return s;
}

bool IsHex(std::string_view s) {
  if (s.size() % 2) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return HexDigit(c) >= 0; });
}

// whole false: only the values, though the salt and token hash are checked all the same, so
// that a record is read or refused alike either way.
bool ParseRecord(std::string_view r, StoredPlayer& p, bool whole = true) {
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
  if (!whole) return IsHex(f[3]) && IsHex(f[4]);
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

// Every change bumps version and adds an entry to `log` under the id "<version>-0": fields
// "m" (the mark of the server whose batch it is, '' for a single change), then id, record,
// id, record, ... of the rows it wrote. The log keeps about the last LogEntries(rows) entries.
//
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
redis.call('XADD', KEYS[9], 'MAXLEN', '~', ARGV[7], version .. '-0', 'm', '', id, ARGV[5])
if top then redis.call('INCR', KEYS[8]) end
return id
)lua";

// KEYS: rows, by_level, by_floor, by_vip, version, top_version, log
// ARGV: id, level, floor, vip, record, member, top rows, log entries
constexpr const char* kUpdateScript = R"lua(
local old = redis.call('HGET', KEYS[1], ARGV[1])
if not old then return 0 end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[5])
-- Only the keys whose value changed move.
local before = {string.match(old, '^(%-?%d+)|(%-?%d+)|(%-?%d+)|')}
local top = false
for k = 2, 4 do
  if before[k - 1] ~= ARGV[k] then
    if redis.call('ZREVRANK', KEYS[k], ARGV[6]) < tonumber(ARGV[7]) then top = true end
    redis.call('ZADD', KEYS[k], ARGV[k], ARGV[6])
    if redis.call('ZREVRANK', KEYS[k], ARGV[6]) < tonumber(ARGV[7]) then top = true end
  end
end
local version = redis.call('INCR', KEYS[5])
redis.call('XADD', KEYS[7], 'MAXLEN', '~', ARGV[8], version .. '-0', 'm', '', ARGV[1], ARGV[5])
if top then redis.call('INCR', KEYS[6]) end
return 1
)lua";

// A batch of uploads in one call. KEYS: rows, by_level, by_floor, by_vip, version,
// top_version, log. ARGV: the top rows, the log entries kept, the version the caller's copy of
// the board is of ('' without one), the caller's mark, then for each upload id, level, floor,
// vip, member.
//
// When the log still holds every change since the copy's version, the answer is {the version
// just before the batch, 1, then for each upload 0 when its row is not there, 1 when it was
// already so, 2 when it changed}: the caller takes the log's entries into its copy and ranks
// the uploads itself, and Redis only writes. Otherwise it is {the version before, 0, then for
// each upload 0 or {changed, rank by level, by floor, by VIP} (0-based, just after it)}.
//
// A changed row's record is the stored one with its values replaced: the salt, token hash and
// name never change, so they are not sent again, and a row is changed exactly when a value
// is. A record that cannot be read counts as a row that is not there.
//
// Whether a moved row is or was among the first rows is told from the last of them (read once
// per key and batch) instead of a rank of its own: that row stays the same until a change
// reaches the first rows, and from then on the batch bumps top_version anyway. The version is
// bumped once for the batch, with one log entry. When the caller ranks, the writes wait to the
// end of the script and go as one command per key. Redis runs every server's batches on its one
// thread, so this script's cost per upload bounds what all the servers together can take in:
// the functions it calls are locals, and the tables are filled by counters.
constexpr const char* kRecordBatchScript = R"lua(
local call, tonumber, match = redis.call, tonumber, string.match
local n = tonumber(ARGV[1])
local now = call('GET', KEYS[5]) or '0'
local copy = false
if ARGV[3] == now then
  copy = true
elseif ARGV[3] ~= '' and tonumber(ARGV[3]) < tonumber(now) then
  local next = string.format('%d-0', tonumber(ARGV[3]) + 1)
  copy = #call('XRANGE', KEYS[7], next, next) == 1
end
local top = false
local edge = {}
local function atTop(k, score, member)
  if edge[k] == nil then
    local e = call('ZREVRANGE', KEYS[k], n - 1, n - 1, 'WITHSCORES')
    edge[k] = e[1] and {tonumber(e[2]), e[1]} or false
  end
  local e = edge[k]
  if not e or not score then return true end
  return score > e[1] or (score == e[1] and member >= e[2])
end
-- The rows as they are, in one call: a call from the script costs more than the read itself.
local args = #ARGV
local ids, count = {}, 0
for i = 5, args, 5 do
  count = count + 1
  ids[count] = ARGV[i]
end
local stored = count > 0 and call('HMGET', KEYS[1], unpack(ids)) or {}
local out, outs = {now, copy and 1 or 0}, 2
local written = {}
local fields, nfields = {}, 0  -- id, record, ...: each changed row once, in upload order
local moves = {{}, {}, {}, {}}
local function move(k, was, value, member)
  if not top and (atTop(k, tonumber(was), member) or atTop(k, tonumber(value), member)) then top = true end
  if copy then
    local m = moves[k]
    m[#m + 1] = value
    m[#m + 1] = member
  else
    call('ZADD', KEYS[k], value, member)
  end
end
local j = 0
for i = 5, args, 5 do
  j = j + 1
  local id = ARGV[i]
  local old = written[id] or stored[j]
  local level, floor, vip, rest
  if old then level, floor, vip, rest = match(old, '^(%-?%d+)|(%-?%d+)|(%-?%d+)(|.*)$') end
  outs = outs + 1
  if not rest then
    out[outs] = 0
  else
    local l, f, v, member = ARGV[i + 1], ARGV[i + 2], ARGV[i + 3], ARGV[i + 4]
    local byLevel, byFloor, byVip = level ~= l, floor ~= f, vip ~= v
    local moved = byLevel or byFloor or byVip
    if moved then
      local record = l .. '|' .. f .. '|' .. v .. rest
      if not written[id] then
        nfields = nfields + 2
        fields[nfields - 1] = id
      end
      written[id] = record
      if not copy then call('HSET', KEYS[1], id, record) end
      if byLevel then move(2, level, l, member) end
      if byFloor then move(3, floor, f, member) end
      if byVip then move(4, vip, v, member) end
    end
    if copy then
      out[outs] = moved and 2 or 1
    else
      local one = {moved and 1 or 0}
      for k = 2, 4 do one[k] = call('ZREVRANK', KEYS[k], member) end
      out[outs] = one
    end
  end
end
if nfields > 0 then
  for f = 2, nfields, 2 do fields[f] = written[fields[f - 1]] end
  if copy then
    call('HSET', KEYS[1], unpack(fields))
    for k = 2, 4 do
      if #moves[k] > 0 then call('ZADD', KEYS[k], unpack(moves[k])) end
    end
  end
  local version = call('INCR', KEYS[5])
  call('XADD', KEYS[7], 'MAXLEN', '~', ARGV[2], version .. '-0', 'm', ARGV[4], unpack(fields))
end
if top then call('INCR', KEYS[6]) end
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

// KEYS: version, log. ARGV: the version the caller has read. Answers the version now and the
// log's entries since (nil when the log no longer holds them all).
constexpr const char* kChangedScript = R"lua(
local now = redis.call('GET', KEYS[1]) or '0'
if ARGV[1] == now then return {now, {}} end
if tonumber(ARGV[1]) > tonumber(now) then return {now, false} end
local next = string.format('%d-0', tonumber(ARGV[1]) + 1)
local entries = redis.call('XRANGE', KEYS[2], next, '+')
if not entries[1] or entries[1][1] ~= next then return {now, false} end
return {now, entries}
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

const RedisScript kFind(kFindScript), kInsert(kInsertScript), kUpdate(kUpdateScript), kRecordBatch(kRecordBatchScript),
    kTopIfMoved(kTopIfMovedScript), kChanged(kChangedScript), kRanks(kRanksScript), kTop(kTopScript);

std::string_view Text(const redisReply& r) {
  return r.type == REDIS_REPLY_STRING || r.type == REDIS_REPLY_STATUS ? std::string_view(r.str, r.len)
                                                                      : std::string_view();
}

// The value of a field in a reply of name, value, name, value, ... (as XINFO gives), or null.
const redisReply* FieldOf(const redisReply& r, std::string_view name) {
  for (std::size_t i = 0; r.type == REDIS_REPLY_ARRAY && i + 1 < r.elements; i += 2)
    if (Text(*r.element[i]) == name) return r.element[i + 1];
  return nullptr;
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

bool StartsWith(const redisReply& r, std::string_view word) {
  return r.type == REDIS_REPLY_ERROR && std::string_view(r.str, r.len).substr(0, word.size()) == word;
}

// The entries of an XREADGROUP reply of one stream: nil when there were none new.
const redisReply& GroupEntries(const redisReply& r) {
  static const redisReply none = [] {
    redisReply e{};
    e.type = REDIS_REPLY_ARRAY;
    return e;
  }();
  if (r.type == REDIS_REPLY_NIL) return none;
  if (r.type != REDIS_REPLY_ARRAY || r.elements != 1 || r.element[0]->type != REDIS_REPLY_ARRAY ||
      r.element[0]->elements != 2)
    throw StoreError("unexpected reply for the log: " + Describe(r));
  return *r.element[0]->element[1];
}

class RedisStore final : public SharedRankingStore {
  using Replies = std::vector<ReplyPtr>;
  // What a batch's pipeline holds, to read its replies by.
  struct Shape {
    std::size_t count = 0;  // uploads
    bool withCopy = false;  // the caller ranks from its copy, with the log's changes
    bool fromPlace = false;  // the log is read from our place in it (else from the copy's version)
    bool movePlace = false;  // our place is first moved just after the copy's version
    std::size_t placing() const { return fromPlace ? (movePlace ? 2 : 1) : 0; }
  };

 public:
  // options: where the batches' connection of RecordAllAsync goes (none: RecordAllAsync waits
  // for RecordAll on the link).
  RedisStore(std::unique_ptr<RedisLink> link, const std::string& p, std::optional<RedisOptions> options = std::nullopt)
      : redis_(std::move(link)), options_(std::move(options)) {
    names_ = p + "names";
    rows_ = p + "rows";
    zsets_[0] = p + "by_level";
    zsets_[1] = p + "by_floor";
    zsets_[2] = p + "by_vip";
    nextId_ = p + "next_id";
    version_ = p + "version";
    topVersion_ = p + "top_version";
    log_ = p + "log";
    mark_ = Hex(RandomBytes(8));
    if (options_) logRows_ = std::max<std::size_t>(options_->logRows, 1);
    redis_.TryOpen();
  }

  ~RedisStore() override {
    if (!placeMade_) return;
    try {
      redis_.Command({"XGROUP", "DESTROY", log_, mark_});
    } catch (const StoreError&) {
      // Redis is away: another server clears the place once it has gone unread for long.
    }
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

  // One pipeline: a script call per chunk of uploads, then the top rows if they moved.
  SharedRecords RecordAll(const std::vector<StoredPlayer>& players, std::uint64_t knownTopVersion, std::size_t topRows,
                          std::optional<std::uint64_t> knownVersion) override {
    const Shape shape{players.size(), knownVersion.has_value(), false, false};
    return ReadRecords(
        std::make_shared<Replies>(redis_.EvalAll(RecordCalls(players, knownTopVersion, topRows, knownVersion, shape))),
        shape);
  }

  void RecordAllAsync(asio::io_context& io, const std::vector<StoredPlayer>& players, std::uint64_t knownTopVersion,
                      std::size_t topRows, Recorded done, std::optional<std::uint64_t> knownVersion) override {
    if (!options_)
      return SharedRankingStore::RecordAllAsync(io, players, knownTopVersion, topRows, std::move(done), knownVersion);
    if (!async_) async_ = std::make_unique<AsyncRedis>(io, *options_);
    // With a copy, the log is read from our place in it, which the batches ahead leave just
    // after what they brought: on this one connection Redis runs them in the order sent.
    Shape shape{players.size(), knownVersion.has_value(), false, false};
    if (shape.withCopy) {
      shape.fromPlace = true;
      shape.movePlace = std::exchange(copyReadAgain_, false);
      placeMade_ = true;
    }
    // The commands take the calls' arguments (a batch's rows are most of its bytes); a script
    // Redis did not know goes again from its command, with the text in place of the SHA-1.
    std::vector<RedisClient::Call> calls = RecordCalls(players, knownTopVersion, topRows, knownVersion, shape);
    auto commands = std::make_shared<std::vector<RedisCommand>>();
    std::vector<const RedisScript*> scripts;
    commands->reserve(calls.size());
    scripts.reserve(calls.size());
    for (RedisClient::Call& c : calls) {
      scripts.push_back(c.script);
      commands->push_back(EvalCommand(std::move(c)));
    }
    async_->Exchange(*commands, [this, commands, scripts = std::move(scripts), shape,
                                 done = std::move(done)](std::vector<ReplyPtr> replies, const std::string& error) {
      if (!error.empty()) return done(std::nullopt, error);
      // Redis restarted or its script cache was flushed: the calls it did not know go again
      // with their text (which also teaches Redis the script for the next time).
      std::vector<std::size_t> again;
      for (std::size_t i = 0; i < replies.size(); ++i)
        if (scripts[i] && NoScript(*replies[i])) again.push_back(i);
      auto first = std::make_shared<Replies>(std::move(replies));
      if (again.empty()) return Deliver(first, shape, done);
      std::vector<RedisCommand> retry;
      for (std::size_t i : again) {
        RedisCommand& byText = retry.emplace_back(std::move((*commands)[i]));
        byText[0] = "EVAL";
        byText[1] = scripts[i]->text;
      }
      async_->Exchange(retry, [this, first, again, shape, done](std::vector<ReplyPtr> second, const std::string& error) {
        if (!error.empty()) return done(std::nullopt, error);
        for (std::size_t j = 0; j < again.size(); ++j) (*first)[again[j]] = std::move(second[j]);
        Deliver(first, shape, done);
      });
    });
  }

  bool RecordsAsync() const override { return options_.has_value(); }

  void CopyReadAgain() override {
    copyReadAgain_ = true;
    if (options_) ClearUnusedPlaces();
  }

  bool ReadLogged(const SharedRecords::LoggedRow& row, StoredPlayer& p, bool whole) const override {
    p.id = ToInt(row.id);
    return ParseRecord(row.record, p, whole);
  }

  std::optional<std::vector<StoredPlayer>> ChangedSince(std::uint64_t since, std::uint64_t* version) override {
    ReplyPtr r = redis_.Eval(kChanged, {version_, log_}, {std::to_string(since)});
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) throw StoreError("unexpected reply for the changed rows");
    *version = static_cast<std::uint64_t>(ToInt(Text(*r->element[0])));
    if (r->element[1]->type != REDIS_REPLY_ARRAY) return std::nullopt;
    // The last change of a row is the one that counts.
    std::map<std::int64_t, StoredPlayer> last;
    for (std::vector<StoredPlayer>& entry : EntryRows(*r->element[1]))
      for (StoredPlayer& p : entry) last[p.id] = std::move(p);
    std::vector<StoredPlayer> rows;
    rows.reserve(last.size());
    for (auto& [id, p] : last) rows.push_back(std::move(p));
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
                             {names_, rows_, zsets_[0], zsets_[1], zsets_[2], nextId_, version_, topVersion_, log_},
                             {p.name, std::to_string(p.level), std::to_string(p.floor), std::to_string(p.vip), RowText(p),
                              std::to_string(kTopRows), LogEntries(1)});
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
    return {rows_, zsets_[0], zsets_[1], zsets_[2], version_, topVersion_, log_};
  }
  // id, level, floor, vip, member: what a batch's script takes for each upload.
  static void AppendBatchArgs(const StoredPlayer& p, std::vector<std::string>& args) {
    args.push_back(std::to_string(p.id));
    args.push_back(std::to_string(p.level));
    args.push_back(std::to_string(p.floor));
    args.push_back(std::to_string(p.vip));
    args.push_back(OrderKey(p.id));
  }
  // id, level, floor, vip, record, member, top rows, log entries
  std::vector<std::string> UpdateArgs(const StoredPlayer& p) const {
    std::vector<std::string> args;
    AppendBatchArgs(p, args);
    args.insert(args.end() - 1, RowText(p));  // before the member
    args.push_back(std::to_string(kTopRows));
    args.push_back(LogEntries(1));
    return args;
  }

  // A server that stopped without clearing its place in the log (killed, or Redis away just
  // then) leaves it there for good. The servers clear those no one has read from for long when
  // they read their copy, which is rare; a place cleared while its server still runs is made
  // again with that server's next copy. Never throws: the places are only tidied.
  void ClearUnusedPlaces() {
    const auto unusedMs = static_cast<long long>(options_->unusedPlaceSeconds * 1000);
    try {
      ReplyPtr groups = redis_.Command({"XINFO", "GROUPS", log_});
      if (groups->type != REDIS_REPLY_ARRAY) return;
      for (std::size_t g = 0; g < groups->elements; ++g) {
        const redisReply* field = FieldOf(*groups->element[g], "name");
        const std::string_view name = field ? Text(*field) : std::string_view();
        if (name.empty() || name == mark_) continue;
        ReplyPtr readers = redis_.Command({"XINFO", "CONSUMERS", log_, std::string(name)});
        if (readers->type != REDIS_REPLY_ARRAY || readers->elements == 0) continue;  // being made just now
        bool used = false;
        for (std::size_t c = 0; c < readers->elements; ++c) {
          const redisReply* idle = FieldOf(*readers->element[c], "idle");
          if (idle && idle->type == REDIS_REPLY_INTEGER && idle->integer < unusedMs) used = true;
        }
        if (!used) redis_.Command({"XGROUP", "DESTROY", log_, std::string(name)});
      }
    } catch (const StoreError&) {
      // No log yet, or Redis away: there is nothing to clear, or it waits for the next time.
    }
  }

  std::uint64_t Counter(const std::string& key) {
    ReplyPtr r = redis_.Command({"GET", key});
    if (r->type == REDIS_REPLY_NIL) return 0;
    return static_cast<std::uint64_t>(ToInt(Text(*r)));
  }

  // A script call per chunk of uploads, then (without a copy) the top rows if they moved.
  std::vector<RedisClient::Call> RecordCalls(const std::vector<StoredPlayer>& players, std::uint64_t knownTopVersion,
                                             std::size_t topRows, std::optional<std::uint64_t> knownVersion,
                                             const Shape& shape) const {
    std::vector<RedisClient::Call> calls;
    calls.reserve(players.size() / kChunk + 4);
    if (shape.fromPlace) {
      // Our place is made just after the copy's version when it is not there (a new server, a
      // Redis started again, a place cleared away); else this fails, and costs Redis next to
      // nothing. Made so while batches ahead are under way, it lies before what they brought,
      // never after: their changes come again, and the copy passes over what it has. After a
      // copy read again, the place is moved there.
      const std::string at = std::to_string(*knownVersion) + "-0";
      calls.push_back({nullptr, {}, {"XGROUP", "CREATE", log_, mark_, at, "MKSTREAM"}});
      if (shape.movePlace) calls.push_back({nullptr, {}, {"XGROUP", "SETID", log_, mark_, at}});
    }
    const std::string top = std::to_string(topRows);
    const std::string copy = knownVersion ? std::to_string(*knownVersion) : std::string();
    for (std::size_t from = 0; from < players.size(); from += kChunk) {
      RedisClient::Call& call = calls.emplace_back(
          RedisClient::Call{&kRecordBatch, UpdateKeys(), {top, std::string(), copy, mark_}});
      const std::size_t end = std::min(players.size(), from + kChunk);
      call.args[1] = LogEntries(end - from);
      call.args.reserve(4 + 5 * (end - from));
      for (std::size_t i = from; i < end; ++i) AppendBatchArgs(players[i], call.args);
    }
    // The changes since the copy, including the batch's own and those after it. A plain read:
    // through a script every field of the reply would be made a Lua string and back. From our
    // place, Redis sends none the batches ahead brought already (without it, about two in five
    // entries of a busy log came twice).
    if (shape.fromPlace)
      calls.push_back({nullptr, {}, {"XREADGROUP", "GROUP", mark_, kReader, "NOACK", "STREAMS", log_, ">"}});
    else if (knownVersion)
      calls.push_back({nullptr, {}, {"XRANGE", log_, std::to_string(*knownVersion + 1) + "-0", "+"}});
    else
      calls.push_back({&kTopIfMoved, {topVersion_, zsets_[0], zsets_[1], zsets_[2], rows_},
                       {std::to_string(knownTopVersion), top}});
    return calls;
  }

  // The fields of one entry of an XRANGE reply of the log: "m", the mark, then id, record, ...
  // Throws StoreError.
  static const redisReply& EntryFields(const redisReply& e) {
    if (e.type != REDIS_REPLY_ARRAY || e.elements != 2 || e.element[1]->type != REDIS_REPLY_ARRAY ||
        e.element[1]->elements < 2)
      throw StoreError("unexpected entry in the log: " + Describe(e));
    return *e.element[1];
  }
  // The rows of the entries of an XRANGE reply of the log, in the order they were made.
  // Throws StoreError.
  static std::vector<std::vector<StoredPlayer>> EntryRows(const redisReply& r) {
    if (r.type != REDIS_REPLY_ARRAY) throw StoreError("unexpected reply for the log: " + Describe(r));
    std::vector<std::vector<StoredPlayer>> out;
    out.reserve(r.elements);
    for (std::size_t i = 0; i < r.elements; ++i) out.push_back(RowsOf(EntryFields(*r.element[i]), 2));
    return out;
  }

  // The replies to RecordCalls of count uploads. Throws StoreError.
  // The rows of the log's changes stay in the replies, which the records keep.
  SharedRecords ReadRecords(const std::shared_ptr<const Replies>& kept, const Shape& shape) const {
    const std::size_t count = shape.count;
    const bool withCopy = shape.withCopy;
    const std::size_t placing = shape.placing();
    SharedRecords out;
    out.each.resize(count);
    const std::size_t chunks = (count + kChunk - 1) / kChunk;
    if (kept->size() != placing + chunks + 1) throw StoreError("replies went missing");
    if (placing && kept->front()->type == REDIS_REPLY_ERROR && !StartsWith(*kept->front(), "BUSYGROUP"))
      throw StoreError("Redis: " + Describe(*kept->front()));
    const std::span<const ReplyPtr> replies(kept->data() + placing, chunks + 1);
    // Our place in the log gone (cleared away as unused, or Redis started again empty): the
    // uploads are written all the same, and the copy is read again, which makes it anew.
    if (shape.fromPlace && StartsWith(*replies.back(), "NOGROUP")) out.logLost = true;
    for (std::size_t i = placing ? 1 : 0; i < kept->size(); ++i) {
      const redisReply& r = *(*kept)[i];
      if (r.type == REDIS_REPLY_ERROR && !(out.logLost && &r == replies.back().get()))
        throw StoreError("Redis: " + Describe(r));
    }
    // Each chunk begins with the version just before it, and whether the caller ranks.
    std::vector<std::uint64_t> before(chunks);
    for (std::size_t c = 0; c < chunks; ++c) {
      const redisReply& chunk = *replies[c];
      if (chunk.type != REDIS_REPLY_ARRAY || chunk.elements != 2 + std::min(kChunk, count - c * kChunk) ||
          chunk.element[1]->type != REDIS_REPLY_INTEGER)
        throw StoreError("unexpected reply for the uploads: " + Describe(chunk));
      before[c] = static_cast<std::uint64_t>(ToInt(Text(*chunk.element[0])));
    }
    for (std::size_t i = 0; i < count; ++i) {
      const redisReply& r = *replies[i / kChunk]->element[2 + i % kChunk];
      if (r.type == REDIS_REPLY_INTEGER && r.integer == 0) continue;
      if (r.type == REDIS_REPLY_INTEGER && withCopy && (r.integer == 1 || r.integer == 2)) {
        out.each[i].present = true;
        out.each[i].changed = r.integer == 2;
        continue;
      }
      if (r.type != REDIS_REPLY_ARRAY || r.elements != 4 || r.element[0]->type != REDIS_REPLY_INTEGER)
        throw StoreError("unexpected reply for an upload: " + Describe(r));
      SharedRecords::One& one = out.each[i];
      one.present = true;
      one.ranked = true;
      one.changed = r.element[0]->integer == 1;
      for (std::size_t k = 0; k < 3; ++k) {
        if (r.element[1 + k]->type != REDIS_REPLY_INTEGER) throw StoreError("an uploaded row has no rank");
        one.ranks[k] = static_cast<std::uint64_t>(r.element[1 + k]->integer) + 1;
      }
    }
    if (withCopy) {
      out.texts = kept;
      if (out.logLost) return out;
      // A change made before a chunk comes before its first upload; the rest come after all.
      const redisReply& log = shape.fromPlace ? GroupEntries(*replies.back()) : *replies.back();
      if (log.type != REDIS_REPLY_ARRAY) throw StoreError("unexpected reply for the log: " + Describe(log));
      out.logged.reserve(log.elements);
      std::size_t c = 0;
      for (std::size_t i = 0; i < log.elements; ++i) {
        const redisReply& e = *log.element[i];
        const redisReply& fields = EntryFields(e);
        SharedRecords::Logged& logged = out.logged.emplace_back();
        logged.version = static_cast<std::uint64_t>(ToInt(Text(*e.element[0])));
        while (c < chunks && logged.version > before[c]) ++c;
        logged.first = c < chunks ? c * kChunk : count;
        // A server's own changes stand in its copy already: their rows are not looked at.
        logged.ours = Text(*fields.element[1]) == mark_;
        if (logged.ours) continue;
        logged.rows.reserve(fields.elements / 2);
        for (std::size_t j = 2; j + 1 < fields.elements; j += 2)
          logged.rows.push_back({Text(*fields.element[j]), Text(*fields.element[j + 1])});
      }
      return out;
    }
    const redisReply& topReply = *replies.back();
    if (topReply.type != REDIS_REPLY_ARRAY || (topReply.elements != 1 && topReply.elements != 4))
      throw StoreError("unexpected reply for the top rows: " + Describe(topReply));
    out.topVersion = static_cast<std::uint64_t>(ToInt(Text(*topReply.element[0])));
    if (topReply.elements == 4) {
      out.hasTop = true;
      for (std::size_t k = 0; k < 3; ++k) out.top[k] = RowsOf(*topReply.element[1 + k]);
    }
    return out;
  }

  void Deliver(const std::shared_ptr<const Replies>& replies, const Shape& shape, const Recorded& done) const {
    DeliverRecords([&] { return ReadRecords(replies, shape); }, done);
  }

  // Uploads per script call: a big batch must not hold Redis (and the other servers) for long.
  static constexpr std::size_t kChunk = 128;
  // How many entries the log keeps after one of `rows` rows: about logRows_ rows, and never
  // fewer than kLogEntries entries. A server whose copy is further behind reads it again, and
  // that read (0.7 s at 100,000 rows) must take less time than the log takes to move on by as
  // much, else the copy comes back too far behind and is read again and again. Bounded by
  // entries, batches of a few uploads each (as under a high rate) filled 1,000 entries in a
  // fifth of a second.
  std::string LogEntries(std::size_t rows) const {
    return std::to_string(std::max<std::size_t>(kLogEntries, logRows_ / std::max<std::size_t>(rows, 1)));
  }
  static constexpr std::size_t kLogEntries = 1000;

  // Our name as the one reader of our place in the log.
  static constexpr const char* kReader = "server";

  RedisClient redis_;
  std::optional<RedisOptions> options_;
  std::size_t logRows_ = RedisOptions{}.logRows;
  bool copyReadAgain_ = false;  // our place moves to the copy's version with the next batch
  bool placeMade_ = false;      // our place in the log may be there, to clear when we go
  std::unique_ptr<AsyncRedis> async_;  // made on the first batch, on its io_context
  std::string names_, rows_, nextId_, version_, topVersion_, log_;
  std::string mark_;  // ours among the servers' marks in the log
  std::array<std::string, 3> zsets_;
};

}  // namespace

std::unique_ptr<SharedRankingStore> OpenRedisStore(const RedisOptions& options) {
  return std::make_unique<RedisStore>(MakeRedisLink(options), options.prefix, options);
}

std::unique_ptr<SharedRankingStore> OpenRedisStore(std::unique_ptr<RedisLink> link, const std::string& prefix) {
  return std::make_unique<RedisStore>(std::move(link), prefix);
}

SharedRecords SharedRankingStore::RecordAll(const std::vector<StoredPlayer>& players, std::uint64_t knownTopVersion,
                                            std::size_t topRows, std::optional<std::uint64_t>) {
  SharedRecords out;
  for (const StoredPlayer& player : players) {
    SharedRecords::One& one = out.each.emplace_back();
    std::optional<StoredPlayer> stored = Find(player.name);
    if (!stored || stored->id != player.id) continue;
    one.present = true;
    one.changed = stored->level != player.level || stored->floor != player.floor || stored->vip != player.vip;
    if (one.changed) UpdateValues(player);
    one.ranked = true;
    if (std::optional<std::array<std::uint64_t, 3>> ranks = Ranks(player.name)) one.ranks = *ranks;
  }
  out.topVersion = TopVersion();
  if (out.topVersion != knownTopVersion) {
    out.hasTop = true;
    for (int k = 0; k < 3; ++k) out.top[static_cast<std::size_t>(k)] = Top(k, topRows);
  }
  return out;
}

void SharedRankingStore::RecordAllAsync(asio::io_context&, const std::vector<StoredPlayer>& players,
                                        std::uint64_t knownTopVersion, std::size_t topRows, Recorded done,
                                        std::optional<std::uint64_t>) {
  DeliverRecords([&] { return RecordAll(players, knownTopVersion, topRows); }, done);
}

}  // namespace lb
