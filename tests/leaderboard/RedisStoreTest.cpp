// The Redis engine of the ranking store against a real redis-server, and two servers that
// share one board through it.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <atomic>
#include <optional>

#include "AccountStore.h"
#include "Accounts.h"
#include "Board.h"
#include "RankIndex.h"
#include "RankingStore.h"
#include "ServerHost.h"
#include "TokenHash.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "leaderboard/LoopbackTools.h"
#include "leaderboard/RedisProcess.h"
#include "RedisClient.h"
#include "platform/services/AccountClient.h"
#include "platform/services/AccountProtocol.h"

using looptest::RawClient;
using looptest::RedisProcess;

namespace {

const std::string kTokenA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kTokenB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

#define NEED_REDIS(redis) \
  if (!(redis).ok()) GTEST_SKIP() << "redis-server could not be started (scripts/install-deps.sh installs it)"

lb::RedisOptions OptionsFor(const RedisProcess& redis, const std::string& prefix = "test:") {
  lb::RedisOptions o;
  o.port = redis.port();
  o.prefix = prefix;
  return o;
}

lb::StoredPlayer Player(const std::string& name, int level, int floor, int vip) {
  lb::StoredPlayer p;
  p.name = name;
  p.level = level;
  p.floor = floor;
  p.vip = vip;
  p.salt = lb::RandomBytes(lb::kSaltBytes);
  p.tokenHash = lb::HashToken(p.salt, kTokenA);
  return p;
}

net::Bytes Upload(const std::string& text, const std::string& token) {
  return net::Encode(net::MakeRequest(leaderboard::kOpUpload, {{1, text}, {2, token}, {3, true}}));
}

nlohmann::json Ranking(RawClient& c, const net::Bytes& request, std::int16_t* returnCode = nullptr) {
  if (!c.Send(request)) return {};
  std::optional<net::Frame> f = c.ReadFrame();
  if (!f) return {};
  if (returnCode) *returnCode = f->returnCode;
  const std::string* text = net::TextAt(f->parameters, leaderboard::kParamText);
  return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

std::vector<std::string> Names(const nlohmann::json& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.at("name"));
  return out;
}

struct QuietLog {
  QuietLog() : before(spdlog::get_level()) { spdlog::set_level(spdlog::level::err); }
  ~QuietLog() { spdlog::set_level(before); }
  spdlog::level::level_enum before;
};

struct SharedServer {
  SharedServer(const RedisProcess& redis, lb::ServerLimits limits = {}) {
    lb::ServerSettings s;
    s.net.port = 0;
    s.net.limits = limits;
    s.storeEngine = "redis";
    s.accounts.enabled = false;  // the ranking store alone; accounts keep a file of their own
    s.redis = OptionsFor(redis);
    std::string error;
    if (!host.Open(s, &error)) throw std::runtime_error(error);
    host.RunInBackground();
  }
  ~SharedServer() {
    host.Stop();
    host.Join();
  }
  int port() const { return host.Port(); }
  lb::ServerHost host;
};

}  // namespace

TEST(RedisStore, KeepsRowsOwnershipAndFirstUploadOrder) {
  RedisProcess redis;
  NEED_REDIS(redis);
  auto store = lb::OpenRedisStore(OptionsFor(redis));
  lb::StoredPlayer a = Player("甲|有竖线", 5, 10, 1), b = Player("乙", 9, 3, 0);
  ASSERT_TRUE(store->InsertIfAbsent(a));
  ASSERT_TRUE(store->InsertIfAbsent(b));
  EXPECT_LT(a.id, b.id);
  lb::StoredPlayer again = Player("甲|有竖线", 100, 100, 20);
  EXPECT_FALSE(store->InsertIfAbsent(again));  // the first one keeps the name

  std::optional<lb::StoredPlayer> found = store->Find("甲|有竖线");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, a.id);
  EXPECT_EQ(found->level, 5);
  EXPECT_EQ(found->salt, a.salt);
  EXPECT_EQ(found->tokenHash, a.tokenHash);
  EXPECT_FALSE(store->Find("丙"));

  const std::uint64_t version = store->Version();
  found->level = 6;
  store->UpdateValues(*found);
  EXPECT_GT(store->Version(), version);
  lb::StoredPlayer ghost = Player("鬼", 1, 1, 0);
  ghost.id = 999;
  EXPECT_THROW(store->UpdateValues(ghost), lb::StoreError);

  // Another connection (another server) sees the same rows, in first-upload order.
  auto other = lb::OpenRedisStore(OptionsFor(redis));
  const std::vector<lb::StoredPlayer> rows = other->LoadAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "甲|有竖线");
  EXPECT_EQ(rows[0].level, 6);
  EXPECT_EQ(rows[1].name, "乙");
  EXPECT_EQ(other->Count(), 2u);
  // Another prefix is another board.
  EXPECT_EQ(lb::OpenRedisStore(OptionsFor(redis, "elsewhere:"))->Count(), 0u);
}

TEST(RedisStore, RanksAndTopRowsFollowTheTieRule) {
  RedisProcess redis;
  NEED_REDIS(redis);
  auto store = lb::OpenRedisStore(OptionsFor(redis));
  std::mt19937 rng(11);
  std::vector<lb::StoredPlayer> rows;
  lb::RankIndex index;  // the in-memory ranks, themselves checked against a plain sort
  for (int i = 0; i < 150; ++i) {
    rows.push_back(Player("p" + std::to_string(i), 1 + static_cast<int>(rng() % 10), 1 + static_cast<int>(rng() % 8),
                          static_cast<int>(rng() % 21)));
    ASSERT_TRUE(store->InsertIfAbsent(rows.back()));
    index.Insert(static_cast<std::uint32_t>(i), {rows.back().level, rows.back().floor, rows.back().vip});
  }
  for (int i = 0; i < 60; ++i) {
    lb::StoredPlayer& p = rows[rng() % rows.size()];
    const auto row = static_cast<std::uint32_t>(&p - rows.data());
    const lb::RankValues before{p.level, p.floor, p.vip};
    p.floor = 1 + static_cast<int>(rng() % 8);
    p.level = 1 + static_cast<int>(rng() % 10);
    store->UpdateValues(p);
    index.Move(row, before, {p.level, p.floor, p.vip});
  }
  for (int key = 0; key < lb::kRankKeys; ++key) {
    SCOPED_TRACE(key);
    std::vector<std::string> expected;
    for (std::uint32_t row : index.Top(key, 100)) expected.push_back(rows[row].name);
    std::vector<std::string> top;
    for (const lb::StoredPlayer& p : store->Top(key, 100)) top.push_back(p.name);
    EXPECT_EQ(top, expected);
    for (std::uint32_t row = 0; row < rows.size(); ++row)
      ASSERT_EQ((*store->Ranks(rows[row].name))[static_cast<std::size_t>(key)],
                index.Rank(key, row, {rows[row].level, rows[row].floor, rows[row].vip}));
  }
  EXPECT_FALSE(store->Ranks("nobody"));

  // A batch of uploads in one round trip answers each with its ranks just after it, and the
  // top rows once after them all.
  std::vector<lb::StoredPlayer> batch;
  for (int i = 0; i < 20; ++i) {
    lb::StoredPlayer& p = rows[rng() % rows.size()];
    const auto row = static_cast<std::uint32_t>(&p - rows.data());
    const lb::RankValues before{p.level, p.floor, p.vip};
    if (i % 3) p.floor = 1 + static_cast<int>(rng() % 8);  // some change nothing but the floor, some nothing
    index.Move(row, before, {p.level, p.floor, p.vip});
    batch.clear();
    batch.push_back(p);
    const lb::SharedRecords r = store->RecordAll(batch, 0, 100);
    ASSERT_EQ(r.each.size(), 1u);
    ASSERT_TRUE(r.each[0].present);
    for (int key = 0; key < lb::kRankKeys; ++key)
      EXPECT_EQ(r.each[0].ranks[static_cast<std::size_t>(key)], index.Rank(key, row, {p.level, p.floor, p.vip}));
    ASSERT_TRUE(r.hasTop);
    EXPECT_EQ(r.top[1].size(), 100u);
    EXPECT_EQ(r.top[1].front().name, rows[index.Top(lb::kByFloor, 1)[0]].name);
  }

  // Changes below the first 100 rows of every key leave the top's version alone.
  lb::StoredPlayer low = Player("低", 1, 1, 0);
  ASSERT_TRUE(store->InsertIfAbsent(low));
  const std::uint64_t top = store->TopVersion(), all = store->Version();
  low.level = 1;
  low.floor = 1;
  store->UpdateValues(low);
  EXPECT_EQ(store->TopVersion(), top);
  EXPECT_GT(store->Version(), all);
  low.floor = 1000;
  store->UpdateValues(low);
  EXPECT_GT(store->TopVersion(), top);
  EXPECT_EQ(store->Top(lb::kByFloor, 1)[0].name, "低");
}

TEST(RedisStore, ASecondServerOnTheSameRedisServesTheSameBoard) {
  RedisProcess redis;
  NEED_REDIS(redis);
  SharedServer one(redis), two(redis);
  RawClient a(one.port()), b(two.port());
  nlohmann::json c = Ranking(a, Upload("甲|5|10|1", kTokenA));
  EXPECT_EQ(c["myRanks"], nlohmann::json::parse("[1,1,1]"));
  c = Ranking(b, Upload("乙|9|3|0", kTokenB));
  EXPECT_EQ(Names(c["byLevel"]), (std::vector<std::string>{"乙", "甲"}));
  EXPECT_EQ(Names(c["byFloor"]), (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(c["myRanks"], nlohmann::json::parse("[1,2,2]"));

  // A name recorded through one server belongs to its token on the other.
  std::int16_t rc = -1;
  c = Ranking(b, Upload("甲|100|999|20", kTokenB), &rc);
  EXPECT_EQ(rc, leaderboard::kNameTaken);
  EXPECT_EQ(c["byLevel"][1]["level"], 5);
  // The owner changes it through the other server, and the first sees it.
  c = Ranking(b, Upload("甲|50|10|1", kTokenA), &rc);
  EXPECT_EQ(rc, leaderboard::kOk);
  c = Ranking(a, Upload("乙|9|3|0", kTokenB));
  EXPECT_EQ(Names(c["byLevel"]), (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(c["myRanks"], nlohmann::json::parse("[2,2,2]"));

  // An old client gets the whole board from either server.
  ASSERT_TRUE(a.Send(net::Encode(net::MakeRequest(1, {{1, std::string("丙|1|1|0")}, {2, kTokenA}}))));
  std::optional<net::Frame> whole = a.ReadFrame();
  ASSERT_TRUE(whole);
  EXPECT_EQ(Names(nlohmann::json::parse(*net::TextAt(whole->parameters, 1))),
            (std::vector<std::string>{"甲", "乙", "丙"}));
  EXPECT_EQ(two.host.board().Size(), 3u);
}

namespace {

// The board as Redis ranks it, kept beside two servers' boards: rows by id, ranks by the tie
// rule (higher value first, then the earlier first upload).
struct ModelBoard {
  struct Row {
    std::int64_t id;
    std::string name;
    lb::RankValues v;
  };
  std::vector<Row> rows;
  Row& Of(const std::string& name, std::int64_t id) {
    for (Row& r : rows)
      if (r.name == name) return r;
    rows.push_back({id, name, {}});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    for (Row& r : rows)
      if (r.name == name) return r;
    throw std::logic_error("row not added");
  }
  nlohmann::json RanksOf(const std::string& name) const {
    nlohmann::json out = nlohmann::json::array();
    for (int key = 0; key < lb::kRankKeys; ++key) {
      std::uint64_t rank = 1;
      const Row* me = nullptr;
      for (const Row& r : rows)
        if (r.name == name) me = &r;
      for (const Row& r : rows)
        if (r.v.Of(key) > me->v.Of(key) || (r.v.Of(key) == me->v.Of(key) && r.id < me->id)) ++rank;
      out.push_back(rank);
    }
    return out;
  }
  std::vector<std::string> Top(int key) const {
    std::vector<Row> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [key](const Row& a, const Row& b) { return a.v.Of(key) > b.v.Of(key); });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sorted.size() && i < lb::Board::kCompactRows; ++i) out.push_back(sorted[i].name);
    return out;
  }
};

// What a batch's uploads must be answered with: each name's ranks just after its last upload,
// and the top rows by each key after the whole batch.
struct Expected {
  std::map<std::string, nlohmann::json> ranks;
  std::array<std::vector<std::string>, lb::kRankKeys> top;
  void Check(lb::Board& board) const {
    for (const auto& [name, r] : ranks) {
      const nlohmann::json c = nlohmann::json::parse(board.CompactJson(&name));
      EXPECT_EQ(c["myRanks"], r) << name;
      EXPECT_EQ(Names(c["byLevel"]), top[lb::kByLevel]);
      EXPECT_EQ(Names(c["byFloor"]), top[lb::kByFloor]);
      EXPECT_EQ(Names(c["byVip"]), top[lb::kByVip]);
    }
  }
};

Expected ExpectedAfter(ModelBoard& model, const std::vector<lb::Upload>& batch) {
  Expected e;
  for (const lb::Upload& up : batch) {
    model.Of(up.name, 0).v = {up.level, up.floor, up.vip};
    e.ranks[up.name] = model.RanksOf(up.name);
  }
  for (int key = 0; key < lb::kRankKeys; ++key) e.top[static_cast<std::size_t>(key)] = model.Top(key);
  return e;
}

// Batches taken from a board go to the store as a server sends them, without waiting; each is
// checked once it is back. Sent one after another, several are under way at once.
class Sender {
 public:
  void Send(lb::Board& board, Expected expected) { Send(board, board.TakeSharedBatch(), std::move(expected)); }
  void Send(lb::Board& board, lb::Board::SharedBatch taken, Expected expected) {
    auto batch = std::make_shared<lb::Board::SharedBatch>(std::move(taken));
    board.RecordShared(io_, *batch, [&board, batch, expected = std::move(expected), this](
                                        std::optional<lb::SharedRecords> records, const std::string& why) {
      ++back_;
      ASSERT_TRUE(records) << why;
      board.FinishShared(*batch, *records);
      expected.Check(board);
    });
    ++sent_;
  }
  // Until every batch sent is back.
  void Wait() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (back_ < sent_ && std::chrono::steady_clock::now() < until) {
      io_.restart();
      io_.run_one_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(back_, sent_) << "a batch never came back";
  }

  asio::io_context io_;  // before the stores, whose connections for batches live on it

 private:
  int sent_ = 0, back_ = 0;
};

}  // namespace

// Each server ranks its uploads from its own copy of the board, which Redis brings up to date
// with every batch: the answers must be the ones Redis's own ranks give, just after each upload,
// with the other server's uploads, new names, ties and unchanged rows in between, and after one
// server fell so far behind that Redis ranks for it and its copy is read again. Batches go both
// waiting and as a server sends them, up to three of one server under way at once.
TEST(RedisStore, TwoServersRankFromTheirCopiesAsRedisWould) {
  RedisProcess redis;
  NEED_REDIS(redis);
  Sender sender;
  // A short log, so that a copy falls out of it after a few thousand changes.
  lb::RedisOptions options = OptionsFor(redis);
  options.logRows = 1000;
  auto storeA = lb::OpenRedisStore(options), storeB = lb::OpenRedisStore(options);
  auto truth = lb::OpenRedisStore(options);
  lb::Board a(*storeA), b(*storeB);
  lb::Board* boards[2] = {&a, &b};
  ModelBoard model;
  std::mt19937 rng(7);
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) names.push_back("p" + std::to_string(i));
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE(round);
    lb::Board& board = *boards[rng() % 2];
    const bool waiting = rng() % 3 == 0;
    const int inFlight = waiting ? 1 : 1 + static_cast<int>(rng() % 3);
    // Every batch is taken before the first goes, so the new names of them all are in Redis
    // before any of them, as the model has it.
    std::vector<std::pair<lb::Board::SharedBatch, std::vector<lb::Upload>>> taken;
    for (int f = 0; f < inFlight; ++f) {
      // A few uploads in one batch: each is answered with its ranks just after it (a name sent
      // twice, with those of its later upload). A new name's row is made as it comes, before the
      // batch goes; the batch then changes the rows in turn.
      std::vector<lb::Upload> batch;
      const int uploads = 1 + static_cast<int>(rng() % 4);
      for (int u = 0; u < uploads; ++u) {
        lb::Upload& up = batch.emplace_back();
        up.name = names[rng() % (round < 10 ? 8 : names.size())];  // the later names are new mid-way
        // Few values, so many ties; now and then the same values again (nothing changes).
        up.level = 1 + static_cast<int>(rng() % 3);
        up.floor = 1 + static_cast<int>(rng() % 4);
        up.vip = static_cast<int>(rng() % 2);
        const bool known = truth->Find(up.name).has_value();
        ASSERT_EQ(board.Apply(up, kTokenA), lb::UploadOutcome::Recorded);
        if (!known) model.Of(up.name, truth->Find(up.name)->id).v = {up.level, up.floor, up.vip};
      }
      if (!waiting) {
        taken.emplace_back(board.TakeSharedBatch(), std::move(batch));
        continue;
      }
      Expected expected = ExpectedAfter(model, batch);
      std::string error;
      ASSERT_TRUE(board.Commit(&error)) << error;
      expected.Check(board);
    }
    for (auto& [one, uploads] : taken) sender.Send(board, std::move(one), ExpectedAfter(model, uploads));
    sender.Wait();
    for (int key = 0; key < lb::kRankKeys; ++key) {
      std::vector<std::string> top;
      for (const lb::StoredPlayer& p : truth->Top(key, lb::Board::kCompactRows)) top.push_back(p.name);
      ASSERT_EQ(top, model.Top(key)) << "Redis itself disagrees with the model";
    }
  }
  // A batch writes only the values: each changed row keeps its name and its owner's token.
  for (const ModelBoard::Row& row : model.rows) {
    const std::string& name = row.name;
    std::optional<lb::StoredPlayer> stored = truth->Find(name);
    ASSERT_TRUE(stored) << name;
    EXPECT_EQ(stored->name, name);
    EXPECT_EQ(stored->level, row.v.level) << name;
    EXPECT_EQ(stored->floor, row.v.floor) << name;
    EXPECT_TRUE(lb::SameHash(lb::HashToken(stored->salt, kTokenA), stored->tokenHash)) << name;
  }
  // Each copy was read once, at its start: every batch took the log's changes exactly.
  EXPECT_EQ(a.CopyReads(), 1);
  EXPECT_EQ(b.CopyReads(), 1);
  // Many rows added behind b's back: its copy is too far behind for Redis to send the changes.
  for (int i = 0; i < 4200; ++i) {
    lb::StoredPlayer p = Player("新" + std::to_string(i), 2, 3, 1);
    ASSERT_TRUE(truth->InsertIfAbsent(p));
    model.Of(p.name, p.id).v = {p.level, p.floor, p.vip};
  }
  // Then a as a server sends: its place in the log is far behind too.
  for (lb::Board* board : {&b, &a}) {
    for (int again = 0; again < 2; ++again) {
      SCOPED_TRACE(again);
      std::vector<lb::Upload> batch = {{"p3", 2, 3, 1 + again}};
      ASSERT_EQ(board->Apply(batch[0], kTokenA), lb::UploadOutcome::Recorded);
      Expected expected = ExpectedAfter(model, batch);
      if (board == &b) {
        ASSERT_TRUE(b.Commit());
        expected.Check(b);
      } else {
        sender.Send(a, std::move(expected));
        sender.Wait();
      }
    }
  }
  EXPECT_EQ(nlohmann::json::parse(b.RankingJson()).size(), model.rows.size());
}

// Each server keeps its place in the log, so Redis sends it only the changes it has not had.
// A place can go while its server runs (cleared as unused, Redis emptied): the server's next
// batch makes it again, at its copy's version, and ranks exactly. A server that stops clears
// its own; one that was killed leaves its place, which the next server to read its copy
// clears once no one has read from it for long (here: at once).
TEST(RedisStore, APlaceInTheLogIsMadeAgainWhenClearedAndClearedOnceUnused) {
  RedisProcess redis;
  NEED_REDIS(redis);
  Sender sender;
  lb::RedisClient raw(lb::MakeRedisLink(OptionsFor(redis)));
  auto places = [&] {
    std::vector<std::string> out;
    lb::ReplyPtr r = raw.Command({"XINFO", "GROUPS", "test:log"});
    for (std::size_t g = 0; g < r->elements; ++g)
      for (std::size_t i = 0; i + 1 < r->element[g]->elements; i += 2)
        if (std::string_view(r->element[g]->element[i]->str) == "name") out.push_back(r->element[g]->element[i + 1]->str);
    return out;
  };
  auto storeA = lb::OpenRedisStore(OptionsFor(redis));
  auto storeB = lb::OpenRedisStore(OptionsFor(redis));
  auto a = std::make_unique<lb::Board>(*storeA);
  lb::Board b(*storeB);
  ModelBoard model;
  std::int64_t nextId = 1;
  auto upload = [&](lb::Board& board, lb::Upload up) {
    const bool known = std::any_of(model.rows.begin(), model.rows.end(), [&](auto& r) { return r.name == up.name; });
    ASSERT_EQ(board.Apply(up, kTokenA), lb::UploadOutcome::Recorded);
    if (!known) model.Of(up.name, nextId++);
    sender.Send(board, ExpectedAfter(model, {up}));
    sender.Wait();
  };
  upload(*a, {"赵云", 5, 5, 0});
  upload(b, {"张飞", 6, 4, 1});
  upload(*a, {"关羽", 4, 7, 0});
  EXPECT_EQ(places().size(), 2u);
  // A killed server's place, read from once.
  raw.Command({"XGROUP", "CREATE", "test:log", "gone", "0"});
  raw.Command({"XREADGROUP", "GROUP", "gone", "server", "NOACK", "STREAMS", "test:log", ">"});
  ASSERT_EQ(places().size(), 3u);
  {
    lb::RedisOptions tidy = OptionsFor(redis);
    tidy.unusedPlaceSeconds = 0;
    auto storeC = lb::OpenRedisStore(tidy);
    lb::Board c(*storeC);  // reads its copy, and clears every place but its own
  }
  EXPECT_TRUE(places().empty());
  // b's change must reach a, whose place was cleared after it had the change before.
  upload(b, {"张飞", 9, 4, 1});
  upload(*a, {"关羽", 9, 7, 0});
  upload(b, {"赵云", 5, 9, 2});
  upload(*a, {"关羽", 9, 8, 0});
  EXPECT_EQ(places().size(), 2u);
  a.reset();
  storeA.reset();
  EXPECT_EQ(places().size(), 1u) << "a server that stops clears its place";
}

// The log is bounded by the rows it holds, not by its entries: thousands of changes of one row
// each (new names, or batches of a few uploads under a high rate) leave a copy within reach, so
// the copy is not read again, which would take longer than the log then takes to move on.
TEST(RedisStore, ManySmallChangesLeaveACopyWithinTheLog) {
  RedisProcess redis;
  NEED_REDIS(redis);
  Sender sender;
  auto store = lb::OpenRedisStore(OptionsFor(redis));
  auto other = lb::OpenRedisStore(OptionsFor(redis));
  lb::Board board(*store);
  ModelBoard model;
  std::vector<lb::Upload> first = {{"赵云", 3, 3, 0}};
  ASSERT_EQ(board.Apply(first[0], kTokenA), lb::UploadOutcome::Recorded);
  model.Of(first[0].name, 1);
  sender.Send(board, ExpectedAfter(model, first));
  sender.Wait();
  for (int i = 0; i < 1500; ++i) {
    lb::StoredPlayer p = Player("新" + std::to_string(i), 1 + i % 5, 1 + i % 7, i % 2);
    ASSERT_TRUE(other->InsertIfAbsent(p));
    model.Of(p.name, p.id).v = {p.level, p.floor, p.vip};
  }
  std::vector<lb::Upload> again = {{"赵云", 4, 6, 1}};
  ASSERT_EQ(board.Apply(again[0], kTokenA), lb::UploadOutcome::Recorded);
  sender.Send(board, ExpectedAfter(model, again));
  sender.Wait();
  EXPECT_EQ(board.CopyReads(), 1);
}

// A board in Redis as servers before the change log wrote it (its changes kept in a sorted
// set, no log): two servers start on it and answer with the ranks and top rows that Redis's
// own sorted sets give, and whole-board answers see each other's uploads.
TEST(RedisStore, ServersStartOnABoardWrittenBeforeTheChangeLog) {
  RedisProcess redis;
  NEED_REDIS(redis);
  redisContext* c = redisConnect("127.0.0.1", redis.port());
  ASSERT_TRUE(c && !c->err);
  const std::string salt(32, 'a');
  std::string hash;
  for (std::uint8_t b : lb::HashToken(net::Bytes(16, 0xaa), kTokenA)) {
    static const char digits[] = "0123456789abcdef";
    hash += digits[b >> 4];
    hash += digits[b & 15];
  }
  const std::tuple<const char*, int, int, int> rows[] = {
      {"甲", 5, 7, 1}, {"乙", 5, 9, 0}, {"丙", 3, 7, 1}, {"丁", 5, 7, 2}, {"戊", 1, 1, 0}};
  int id = 0;
  for (const auto& [name, level, floor, vip] : rows) {
    ++id;
    const std::string member = std::to_string(99999999999999LL - id);
    const std::string record = std::to_string(level) + "|" + std::to_string(floor) + "|" + std::to_string(vip) + "|" +
                               salt + "|" + hash + "|" + name;
    freeReplyObject(redisCommand(c, "HSET test:names %s %d", name, id));
    freeReplyObject(redisCommand(c, "HSET test:rows %d %s", id, record.c_str()));
    freeReplyObject(redisCommand(c, "ZADD test:by_level %d %s", level, member.c_str()));
    freeReplyObject(redisCommand(c, "ZADD test:by_floor %d %s", floor, member.c_str()));
    freeReplyObject(redisCommand(c, "ZADD test:by_vip %d %s", vip, member.c_str()));
    freeReplyObject(redisCommand(c, "ZADD test:changes %d %d", id, id));
  }
  freeReplyObject(redisCommand(c, "SET test:next_id %d", id));
  freeReplyObject(redisCommand(c, "SET test:version %d", id));
  freeReplyObject(redisCommand(c, "SET test:top_version 3"));
  redisFree(c);

  auto truth = lb::OpenRedisStore(OptionsFor(redis));
  SharedServer one(redis), two(redis);
  RawClient a(one.port()), b(two.port());
  const std::pair<RawClient*, const char*> uploads[] = {
      {&a, "丙|5|9|1"}, {&b, "戊|5|7|1"}, {&a, "甲|5|7|1"}, {&b, "乙|6|9|0"}, {&a, "丁|5|8|2"}, {&b, "丙|5|9|2"}};
  for (const auto& [client, text] : uploads) {
    SCOPED_TRACE(text);
    std::int16_t rc = -1;
    const nlohmann::json answer = Ranking(*client, Upload(text, kTokenA), &rc);
    ASSERT_EQ(rc, leaderboard::kOk);
    const std::string name = std::string(text).substr(0, std::string(text).find('|'));
    EXPECT_EQ(answer["myRanks"], nlohmann::json(*truth->Ranks(name)));
    const char* keys[] = {"byLevel", "byFloor", "byVip"};
    for (int key = 0; key < lb::kRankKeys; ++key) {
      std::vector<std::string> top;
      for (const lb::StoredPlayer& p : truth->Top(key, lb::Board::kCompactRows)) top.push_back(p.name);
      EXPECT_EQ(Names(answer[keys[key]]), top) << keys[key];
    }
  }
  // An older game's whole board from either server holds the other's last upload.
  for (RawClient* client : {&a, &b}) {
    ASSERT_TRUE(client->Send(net::Encode(net::MakeRequest(1, {{1, std::string("戊|5|7|1")}, {2, kTokenA}}))));
    std::optional<net::Frame> whole = client->ReadFrame();
    ASSERT_TRUE(whole);
    const nlohmann::json board = nlohmann::json::parse(*net::TextAt(whole->parameters, 1));
    ASSERT_EQ(board.size(), 5u);
    EXPECT_EQ(board[2]["moTa层数"], 9);  // 丙, changed last through b
    EXPECT_EQ(board[1]["level"], 6);    // 乙
  }
}

namespace {

// Holds Redis busy for a while with a script of its own (Redis runs one command at a time), as
// a slow moment or another server's long call would.
class BusyRedis {
 public:
  BusyRedis(int port, std::chrono::milliseconds hold) {
    started_ = std::chrono::steady_clock::now();
    thread_ = std::thread([port, hold] {
      redisContext* c = redisConnect("127.0.0.1", port);
      if (!c || c->err) {
        if (c) redisFree(c);
        return;
      }
      const char* spin =
          "local t = redis.call('TIME') local from = t[1] * 1000000 + t[2] "
          "repeat t = redis.call('TIME') until t[1] * 1000000 + t[2] - from >= tonumber(ARGV[1])";
      if (void* r = redisCommand(c, "EVAL %s 0 %lld", spin, static_cast<long long>(hold.count()) * 1000))
        freeReplyObject(r);
      redisFree(c);
    });
    // The script is sent at once; give Redis a moment to begin it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~BusyRedis() { thread_.join(); }
  // Before Redis began the script: it is busy at least until this plus the hold.
  std::chrono::steady_clock::time_point started() const { return started_; }

 private:
  std::chrono::steady_clock::time_point started_;
  std::thread thread_;
};

net::Bytes NameCheck(const std::string& name, const std::string& token) {
  return net::Encode(net::MakeRequest(leaderboard::kOpNameCheck, {{1, name}, {2, token}}));
}

}  // namespace

// Redis going away between requests or while a batch of uploads is in it, or leaving a batch
// unanswered for the timeout, fails those uploads with "try again later"; the server stays up
// and serves again once Redis does.
TEST(RedisStore, WithRedisGoneUploadsFailCleanlyAndTheServerStaysUp) {
  QuietLog quiet;
  spdlog::set_level(spdlog::level::off);
  enum class Gone { BetweenRequests, MidBatch, Stalled };
  for (const Gone gone : {Gone::BetweenRequests, Gone::MidBatch, Gone::Stalled}) {
    SCOPED_TRACE(static_cast<int>(gone));
    RedisProcess redis;
    NEED_REDIS(redis);
    lb::ServerSettings s;
    s.net.port = 0;
    s.storeEngine = "redis";
    s.accounts.enabled = false;
    s.redis = OptionsFor(redis);
    s.redis.timeoutSeconds = 0.5;
    lb::ServerHost host;
    std::string error;
    ASSERT_TRUE(host.Open(s, &error)) << error;
    host.RunInBackground();
    RawClient a(host.Port());
    ASSERT_FALSE(Ranking(a, Upload("甲|5|10|1", kTokenA)).is_null());
    std::int16_t rc = -1;
    if (gone == Gone::BetweenRequests) {
      redis.Stop();
    } else {
      const auto hold = std::chrono::milliseconds(gone == Gone::MidBatch ? 3000 : 1500);
      BusyRedis busy(redis.port(), hold);
      ASSERT_TRUE(a.Send(Upload("甲|6|10|1", kTokenA)));
      if (gone == Gone::MidBatch) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        redis.Kill();
      }
      std::optional<net::Frame> f = a.ReadFrame(std::chrono::milliseconds(1200));
      ASSERT_TRUE(f) << "answered when Redis went or the timeout passed, not later";
      EXPECT_EQ(f->returnCode, leaderboard::kServerError);
    }
    if (gone == Gone::Stalled) {
      // Redis is free again after the hold (the busy script ended with BusyRedis).
      std::this_thread::sleep_for(lb::RedisClient::kFirstPause);
      Ranking(a, Upload("甲|7|10|1", kTokenA), &rc);
      EXPECT_EQ(rc, leaderboard::kOk) << "served again";
    } else {
      Ranking(a, Upload("甲|6|10|1", kTokenA), &rc);
      EXPECT_EQ(rc, leaderboard::kServerError);
      RawClient again(host.Port());
      Ranking(again, Upload("乙|1|1|0", kTokenB), &rc);
      EXPECT_EQ(rc, leaderboard::kServerError);
    }
    host.Stop();
    host.Join();
  }
}

// While a batch of uploads waits in a busy Redis, the server goes on reading; what comes in
// meanwhile gathers into the next batch. Every answer still comes in its request's place, and
// an upload is answered only once Redis holds it.
TEST(RedisStore, AnswersWaitForRedisAndKeepTheirRequestsOrder) {
  RedisProcess redis;
  NEED_REDIS(redis);
  SharedServer server(redis);
  RawClient a(server.port()), b(server.port());
  ASSERT_EQ(Ranking(a, Upload("甲|5|10|1", kTokenA))["myRanks"], nlohmann::json::parse("[1,1,1]"));
  ASSERT_EQ(Ranking(b, Upload("乙|4|20|0", kTokenB))["myRanks"], nlohmann::json::parse("[2,1,2]"));
  const auto hold = std::chrono::milliseconds(600);
  BusyRedis busy(redis.port(), hold);
  ASSERT_TRUE(a.Send(Upload("甲|6|30|1", kTokenA)));  // into Redis, behind the busy script
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(a.Send(NameCheck("乙", kTokenA)));       // answered without Redis
  ASSERT_TRUE(a.Send(Upload("甲|7|30|1", kTokenA)));   // the next batch
  ASSERT_TRUE(a.Send(Upload("no bars", kTokenA)));     // refused without Redis
  ASSERT_TRUE(b.Send(Upload("乙|9|20|0", kTokenB)));   // another connection's, in the same batch

  struct Expected {
    std::int16_t op, rc;
    const char* myRanks;  // of a compact answer
  };
  const Expected expected[] = {
      {leaderboard::kOpUpload, leaderboard::kOk, "[1,1,1]"},
      {leaderboard::kOpNameCheck, leaderboard::kNameTaken, nullptr},
      {leaderboard::kOpUpload, leaderboard::kOk, nullptr},  // ranks depend on b's upload beside it
      {leaderboard::kOpUpload, leaderboard::kInvalidUpload, nullptr},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(&e - expected);
    std::optional<net::Frame> f = a.ReadFrame();
    ASSERT_TRUE(f);
    EXPECT_GE(std::chrono::steady_clock::now(), busy.started() + hold) << "answered before Redis had it";
    EXPECT_EQ(f->code, e.op);
    EXPECT_EQ(f->returnCode, e.rc);
    if (e.myRanks) {
      EXPECT_EQ(nlohmann::json::parse(*net::TextAt(f->parameters, leaderboard::kParamText))["myRanks"],
                nlohmann::json::parse(e.myRanks));
    }
  }
  std::optional<net::Frame> other = b.ReadFrame();
  ASSERT_TRUE(other);
  EXPECT_EQ(other->returnCode, leaderboard::kOk);
  // What was answered is in Redis.
  auto store = lb::OpenRedisStore(OptionsFor(redis));
  EXPECT_EQ(store->Find("甲")->level, 7);
  EXPECT_EQ(store->Find("乙")->level, 9);
}

// A Redis restarted without its scripts (or with its script cache flushed) refuses a batch's
// script by its SHA-1; the batch goes again with the script's text, and the upload is answered
// as if nothing had happened.
TEST(RedisStore, ABatchGoesAgainWhenRedisForgotItsScript) {
  RedisProcess redis;
  NEED_REDIS(redis);
  SharedServer server(redis);
  RawClient a(server.port()), b(server.port());
  ASSERT_EQ(Ranking(a, Upload("甲|5|10|1", kTokenA))["myRanks"], nlohmann::json::parse("[1,1,1]"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    redisContext* c = redisConnect("127.0.0.1", redis.port());
    ASSERT_TRUE(c && !c->err);
    freeReplyObject(redisCommand(c, "SCRIPT FLUSH"));
    redisFree(c);
    std::int16_t rc = -1;
    const nlohmann::json answer = Ranking(b, Upload("乙|" + std::to_string(6 + round) + "|20|0", kTokenB), &rc);
    EXPECT_EQ(rc, leaderboard::kOk);
    EXPECT_EQ(answer["myRanks"], nlohmann::json::parse("[1,1,2]"));
  }
  EXPECT_EQ(lb::OpenRedisStore(OptionsFor(redis))->Find("乙")->level, 7);
}

// Uploads acknowledged by a server killed in the middle of a stream of them (SIGKILL: nothing
// finished on the way out) are all in Redis; at most the unanswered ones are not.
TEST(RedisStore, AServerKilledMidStreamLosesNoAcknowledgedUpload) {
  QuietLog quiet;
  RedisProcess redis;
  NEED_REDIS(redis);
  looptest::ChildServer child([&](const auto& ready) {
    lb::ServerLimits limits;
    limits.requestsPerSecond = 1e6;
    SharedServer server(redis, limits);
    ready(server.port());
  });
  const int port = child.port();
  ASSERT_NE(port, 0);

  // Each connection keeps four uploads of rising floors in flight.
  constexpr int kConnections = 4, kDepth = 4;
  std::vector<std::unique_ptr<RawClient>> clients;
  std::vector<int> sent(kConnections, 0), acknowledged(kConnections, 0);
  auto name = [](int c) { return "将" + std::to_string(c); };
  auto token = [](int c) { return std::string(32, static_cast<char>('a' + c)); };
  auto send = [&](int c) {
    ++sent[c];
    return clients[c]->Send(Upload(name(c) + "|1|" + std::to_string(sent[c]) + "|0", token(c)));
  };
  for (int c = 0; c < kConnections; ++c) {
    clients.push_back(std::make_unique<RawClient>(port));
    for (int d = 0; d < kDepth; ++d) ASSERT_TRUE(send(c));
  }
  for (int round = 0; round < 100; ++round) {
    for (int c = 0; c < kConnections; ++c) {
      std::optional<net::Frame> f = clients[c]->ReadFrame();
      ASSERT_TRUE(f);
      ASSERT_EQ(f->returnCode, leaderboard::kOk);
      ++acknowledged[c];  // answers come in order: this is the floor of upload number acknowledged[c]
      ASSERT_TRUE(send(c));
    }
  }
  ASSERT_TRUE(child.Kill());
  auto store = lb::OpenRedisStore(OptionsFor(redis));
  for (int c = 0; c < kConnections; ++c) {
    SCOPED_TRACE(name(c));
    const std::optional<lb::StoredPlayer> row = store->Find(name(c));
    ASSERT_TRUE(row);
    EXPECT_GE(row->floor, acknowledged[c]);
    EXPECT_LE(row->floor, sent[c]);
  }
}

namespace {

// A Redis that answers every command with one error line, as a real one does while it reads
// its append-only file after a restart. Counts the connections made to it.
class ErrorRedis {
 public:
  explicit ErrorRedis(std::string line) : line_(std::move(line)), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~ErrorRedis() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return acceptor_.local_endpoint().port(); }
  int connections() const { return connections_; }

 private:
  void Serve() {
    acceptor_.non_blocking(true);
    std::vector<std::pair<asio::ip::tcp::socket, std::string>> open;
    while (!stop_) {
      std::error_code ec;
      asio::ip::tcp::socket s = acceptor_.accept(ec);
      if (!ec) {
        s.non_blocking(true);
        open.emplace_back(std::move(s), std::string());
        ++connections_;
      }
      for (auto& [socket, pending] : open) {
        char buf[4096];
        const std::size_t n = socket.read_some(asio::buffer(buf), ec);
        if (ec) continue;
        pending.append(buf, n);
        // One answer per whole command (an array of bulk strings).
        while (std::size_t used = CommandLength(pending)) {
          pending.erase(0, used);
          asio::write(socket, asio::buffer(line_), ec);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  static std::size_t CommandLength(const std::string& b) {
    std::size_t at = 0;
    auto number = [&](char kind) -> long {
      if (at >= b.size() || b[at] != kind) return -1;
      const std::size_t end = b.find("\r\n", at);
      if (end == std::string::npos) return -1;
      const long v = std::stol(b.substr(at + 1, end - at - 1));
      at = end + 2;
      return v;
    };
    const long parts = number('*');
    for (long i = 0; i < parts; ++i) {
      const long len = number('$');
      if (len < 0 || at + static_cast<std::size_t>(len) + 2 > b.size()) return 0;
      at += static_cast<std::size_t>(len) + 2;
    }
    return parts < 0 ? 0 : at;
  }

  std::string line_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace

// A Redis that is not ready when the server starts (down, still loading, or holding a key of
// the wrong type) leaves the server up, answering "try again later" and trying again, with
// pauses, until Redis serves.
TEST(RedisStore, ARedisNotReadyAtTheStartIsWaitedForNotFatal) {
  spdlog::level::level_enum before = spdlog::get_level();
  spdlog::set_level(spdlog::level::off);
  for (const char* why : {"down", "loading"}) {
    SCOPED_TRACE(why);
    std::optional<ErrorRedis> loading;
    lb::ServerSettings s;
    s.net.port = 0;
    s.storeEngine = "redis";
    s.accounts.enabled = false;
    s.redis.port = 1;  // nothing listens there
    if (std::string(why) == "loading") {
      loading.emplace("-LOADING Redis is loading the dataset in memory\r\n");
      s.redis.port = loading->port();
    }
    lb::ServerHost host;
    std::string error;
    ASSERT_TRUE(host.Open(s, &error)) << error;
    host.RunInBackground();
    RawClient c(host.Port());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) {
      std::int16_t rc = -1;
      Ranking(c, Upload("甲|5|10|1", kTokenA), &rc);
      EXPECT_EQ(rc, leaderboard::kServerError);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // Tried again, but not at every request.
    if (loading) {
      EXPECT_GE(loading->connections(), 2);
      EXPECT_LE(loading->connections(), 4);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "answers do not wait for Redis";
    host.Stop();
    host.Join();
  }

  RedisProcess redis;
  NEED_REDIS(redis);
  {
    redisContext* c = redisConnect("127.0.0.1", redis.port());
    ASSERT_TRUE(c && !c->err);
    freeReplyObject(redisCommand(c, "SET test:names not-a-hash"));
    SharedServer server(redis);
    RawClient a(server.port());
    std::int16_t rc = -1;
    Ranking(a, Upload("甲|5|10|1", kTokenA), &rc);
    EXPECT_EQ(rc, leaderboard::kServerError);
    freeReplyObject(redisCommand(c, "DEL test:names"));
    redisFree(c);
    Ranking(a, Upload("甲|5|10|1", kTokenA), &rc);
    EXPECT_EQ(rc, leaderboard::kOk) << "served once the key is mended";
  }
  spdlog::set_level(before);
}

namespace {

// A server with sign-in on the shared Redis, its data (and its copy of the key pair) in dir.
struct AccountServer {
  AccountServer(const RedisProcess& redis, const std::filesystem::path& dir) {
    lb::ServerSettings s;
    s.net.port = 0;
    s.storeEngine = "redis";
    s.redis = OptionsFor(redis);
    s.dataDir = dir.string();
    s.accounts.hashOps = 1;
    s.accounts.hashMemoryKib = 8;
    s.accounts.failuresBeforeLock = 5;
    std::string error;
    if (!host.Open(s, &error)) throw std::runtime_error(error);
    host.RunInBackground();
  }
  ~AccountServer() {
    host.Stop();
    host.Join();
  }
  net::Frame Call(std::int16_t op, const std::string& name, const std::string& password, const std::string& token = "") {
    net::ParameterMap p;
    p.emplace(account::kParamClientId, std::string("legions"));
    p.emplace(account::kParamName, name);
    p.emplace(account::kParamPassword, AccountClient::Seal(password, host.accounts()->PublicKey()));
    p.emplace(account::kParamBirthDate, std::string("1990-05-05"));
    if (!token.empty()) p.emplace(account::kParamToken, token);
    RawClient c(host.Port());
    c.Send(net::Encode(net::MakeRequest(op, p)));
    std::optional<net::Frame> f = c.ReadFrame();
    return f ? *f : net::Frame{};
  }
  lb::ServerHost host;
};

}  // namespace

// Two servers on one Redis are one account service: a player registered through one signs
// in through the other, and wrong passwords spread over both lock the account on both.
TEST(RedisAccounts, TwoServersShareAccountsTokensAndLocks) {
  RedisProcess redis;
  NEED_REDIS(redis);
  QuietLog quiet;
  looptest::TempDir dir;
  AccountServer one(redis, dir.path() / "one");
  // The operator gives both servers the same key pair, so the game's pinned key fits both.
  std::filesystem::create_directories(dir.path() / "two");
  std::filesystem::copy_file(dir.path() / "one" / "accounts.db.key", dir.path() / "two" / "accounts.db.key");
  AccountServer two(redis, dir.path() / "two");

  const net::Frame made = one.Call(account::kOpRegister, "zhaoyun", "changban-1");
  ASSERT_EQ(made.returnCode, account::kOk);
  EXPECT_EQ(two.Call(account::kOpRegister, "zhaoyun", "other-pass").returnCode, account::kNameTaken);
  const net::Frame in = two.Call(account::kOpSignIn, "zhaoyun", "changban-1");
  ASSERT_EQ(in.returnCode, account::kOk);
  // A token handed out by one server is good on the other.
  EXPECT_EQ(two.Call(account::kOpProfile, "", "", *net::TextAt(made.parameters, account::kParamToken)).returnCode,
            account::kOk);
  EXPECT_EQ(one.Call(account::kOpProfile, "", "", *net::TextAt(in.parameters, account::kParamToken)).returnCode,
            account::kOk);

  for (int i = 0; i < 5; ++i)
    EXPECT_EQ((i % 2 ? one : two).Call(account::kOpSignIn, "zhaoyun", "wrong-pass").returnCode,
              account::kWrongPassword);
  for (AccountServer* s : {&one, &two}) {
    const net::Frame locked = s->Call(account::kOpSignIn, "zhaoyun", "changban-1");
    EXPECT_EQ(locked.returnCode, account::kTooManyAttempts) << "locked on both, even with the right password";
    auto it = locked.parameters.find(account::kParamRetryAfter);
    ASSERT_NE(it, locked.parameters.end());
    EXPECT_GE(std::get<std::int32_t>(it->second), 29);
  }
  // Nothing of it went to a file of either server.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "one" / "accounts.db"));
}

// The account store keeps the same rules on either engine, on a clock of the test's.
TEST(AccountStores, KeepTheSameRulesOnEitherEngine) {
  RedisProcess redis;
  NEED_REDIS(redis);
  looptest::TempDir dir;
  lb::LockRules rules;
  rules.failuresBeforeLock = 3;
  rules.lockSeconds = 30;
  rules.failuresPerAddressMinute = 5;
  using Clock = lb::AccountStore::Clock;
  for (const char* engine : {"sqlite", "redis"}) {
    SCOPED_TRACE(engine);
    std::unique_ptr<lb::AccountStore> store = std::string(engine) == "redis"
                                                  ? lb::OpenRedisAccountStore(OptionsFor(redis), rules)
                                                  : lb::OpenSqliteAccountStore((dir.path() / "a.db").string(), rules);
    Clock::time_point t = Clock::now();
    ASSERT_TRUE(store->Create({"machao", "h", "1990-01-01", "u1"}, t));
    EXPECT_FALSE(store->Create({"machao", "h2", "1991-01-01", "u2"}, t)) << "a taken name stays its owner's";
    ASSERT_TRUE(store->FindByName("machao"));
    EXPECT_EQ(store->FindByName("machao")->hash, "h");
    EXPECT_FALSE(store->FindByName("nobody"));

    store->AddToken("th", "u1", t + std::chrono::hours(1), t);
    ASSERT_TRUE(store->FindByToken("th", t));
    EXPECT_EQ(store->FindByToken("th", t)->name, "machao");
    EXPECT_FALSE(store->FindByToken("th", t + std::chrono::hours(2))) << "expired";
    store->DropToken("th");
    EXPECT_FALSE(store->FindByToken("th", t));

    // Locks double, and a right password ends the doubling.
    for (int round = 1; round <= 2; ++round) {
      EXPECT_EQ(store->Failed("machao", "10.0.0.1", t), 0);
      EXPECT_EQ(store->Failed("machao", "10.0.0.2", t), 0);
      EXPECT_DOUBLE_EQ(store->Failed("machao", "10.0.0.3", t), 30.0 * round);
      EXPECT_EQ(store->LockedFor("machao", "10.0.0.4", t), 30 * round);
      t += std::chrono::seconds(30 * round + 1);
      EXPECT_EQ(store->LockedFor("machao", "10.0.0.4", t), 0);
    }
    store->Succeeded("machao");
    for (int i = 0; i < 2; ++i) store->Failed("machao", "10.0.1." + std::to_string(i), t);
    EXPECT_DOUBLE_EQ(store->Failed("machao", "10.0.1.9", t), 30.0);
    t += std::chrono::seconds(31);

    // One address guessing many names waits out its minute, for every name.
    for (int i = 0; i < 5; ++i) store->Failed("guess" + std::to_string(i), "10.9.9.9", t + std::chrono::seconds(i));
    EXPECT_EQ(store->LockedFor("machao", "10.9.9.9", t + std::chrono::seconds(10)), 50);
    EXPECT_EQ(store->LockedFor("machao", "10.8.8.8", t + std::chrono::seconds(10)), 0);
    EXPECT_EQ(store->LockedFor("machao", "10.9.9.9", t + std::chrono::seconds(61)), 0);

    // Counted events keep to their window.
    for (int i = 0; i < 3; ++i) store->AddEvent("register:10.0.0.1", std::chrono::hours(1), t + std::chrono::minutes(i));
    EXPECT_EQ(store->CountEvents("register:10.0.0.1", std::chrono::hours(1), t + std::chrono::minutes(30)), 3);
    EXPECT_EQ(store->CountEvents("register:10.0.0.1", std::chrono::hours(1), t + std::chrono::minutes(61)), 2);
    EXPECT_EQ(store->CountEvents("register:10.0.0.2", std::chrono::hours(1), t), 0);

    // Cloud copies: each newer than the last, the one before kept, nothing lost to a refusal;
    // the save is bytes of any value.
    const std::string bytes("\x00\x78\x9c\xff", 4);
    std::int64_t newest = 0;
    EXPECT_FALSE(store->GetCloudSave("u1", false));
    EXPECT_TRUE(store->PutCloudSave("u1", {3, "2026-12-25 10:00:00", 9, bytes}, &newest));
    EXPECT_EQ(newest, 3);
    EXPECT_FALSE(store->PutCloudSave("u1", {3, "later", 10, "x"}, &newest));
    EXPECT_FALSE(store->PutCloudSave("u1", {2, "later", 10, "x"}, &newest));
    EXPECT_EQ(newest, 3);
    EXPECT_FALSE(store->GetCloudSave("u1", true));
    EXPECT_TRUE(store->PutCloudSave("u1", {4, "2026-12-25 11:00:00", 11, "four"}, &newest));
    EXPECT_TRUE(store->PutCloudSave("u1", {5, "2026-12-25 12:00:00", 12, "five"}, &newest));
    ASSERT_TRUE(store->GetCloudSave("u1", false) && store->GetCloudSave("u1", true));
    EXPECT_EQ(store->GetCloudSave("u1", false)->save, "five");
    EXPECT_EQ(store->GetCloudSave("u1", true)->version, 4);
    EXPECT_EQ(store->GetCloudSave("u1", true)->teamLevel, 11);
    EXPECT_EQ(store->GetCloudSave("u1", true)->date, "2026-12-25 11:00:00");
    ASSERT_TRUE(store->PutCloudSave("u2", {1, "d", 1, bytes}, &newest));
    EXPECT_EQ(store->GetCloudSave("u2", false)->save, bytes) << "bytes stay as they were, zeros too";
  }
}

// A Redis run as the protocol notes say (append-only, synced at every write) keeps every
// cloud copy it acknowledged through a kill.
TEST(AccountStores, ACloudCopyAcknowledgedSurvivesRedisBeingKilled) {
  RedisProcess redis(true);
  NEED_REDIS(redis);
  lb::LockRules rules;
  std::int64_t newest = 0;
  {
    std::unique_ptr<lb::AccountStore> store = lb::OpenRedisAccountStore(OptionsFor(redis), rules);
    for (std::int64_t v = 1; v <= 5; ++v)
      ASSERT_TRUE(store->PutCloudSave("u1", {v, "2026-12-25 21:00:0" + std::to_string(v), int(v), "copy " + std::to_string(v)}, &newest));
  }
  redis.KillAndRestart();
  ASSERT_TRUE(redis.ok()) << "redis-server did not come back";
  std::unique_ptr<lb::AccountStore> store = lb::OpenRedisAccountStore(OptionsFor(redis), rules);
  std::optional<lb::CloudSave> last, before;
  // A Redis still loading its file answers errors for a moment.
  ASSERT_TRUE(looptest::WaitFor([&] {
    try {
      return (last = store->GetCloudSave("u1", false)).has_value();
    } catch (const lb::StoreError&) {
      return false;
    }
  }))
      << "the copies are gone after the kill";
  before = store->GetCloudSave("u1", true);
  EXPECT_EQ(last->version, 5);
  EXPECT_EQ(last->save, "copy 5");
  ASSERT_TRUE(before);
  EXPECT_EQ(before->version, 4);
}

namespace {

// Replies of the test's choosing, written as Redis writes them, one per command.
class ScriptedLink : public lb::RedisLink {
 public:
  void Open() override {
    ++opens;
    if (failOpen) throw lb::StoreError("fake Redis: LOADING Redis is loading the dataset in memory");
    open = true;
  }
  std::vector<lb::ReplyPtr> Exchange(const std::vector<lb::RedisCommand>& commands) override {
    std::vector<lb::ReplyPtr> out;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const std::string resp = replies.empty() ? "-ERR no reply scripted\r\n" : replies.front();
      if (!replies.empty()) replies.pop_front();
      redisReader* reader = redisReaderCreate();
      redisReaderFeed(reader, resp.data(), resp.size());
      void* reply = nullptr;
      redisReaderGetReply(reader, &reply);
      redisReaderFree(reader);
      if (!reply) throw lb::StoreError("fake Redis: a scripted reply does not parse");
      out.emplace_back(static_cast<redisReply*>(reply), freeReplyObject);
    }
    return out;
  }
  bool IsOpen() const override { return open; }
  std::string Where() const override { return "fake Redis"; }

  std::deque<std::string> replies;
  bool failOpen = false;
  bool open = false;
  int opens = 0;
};

}  // namespace

// A Redis that is not ready is tried again only after a pause, and replies of another shape
// than asked for are errors of the request, never a crash.
TEST(RedisClient, PausesBetweenTriesAndRefusesRepliesOfTheWrongShape) {
  QuietLog quiet;
  auto owned = std::make_unique<ScriptedLink>();
  ScriptedLink& link = *owned;
  link.failOpen = true;
  auto store = lb::OpenRedisStore(std::move(owned), "t:");
  EXPECT_EQ(link.opens, 1) << "tried at the start";
  EXPECT_THROW(store->Count(), lb::StoreError);
  EXPECT_EQ(link.opens, 1) << "not again within the pause";
  std::this_thread::sleep_for(lb::RedisClient::kFirstPause + std::chrono::milliseconds(50));
  EXPECT_THROW(store->Count(), lb::StoreError);
  EXPECT_EQ(link.opens, 2);
  link.failOpen = false;
  std::this_thread::sleep_for(2 * lb::RedisClient::kFirstPause + std::chrono::milliseconds(50));
  link.replies = {":7\r\n"};
  EXPECT_EQ(store->Count(), 7u);
  EXPECT_EQ(link.opens, 3);

  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {":5\r\n", [&] { store->Top(0, 10); }},
      {"*2\r\n$1\r\n1\r\n:3\r\n", [&] { store->Find("甲"); }},
      {"*2\r\n$1\r\n1\r\n$3\r\nbad\r\n", [&] { store->Find("甲"); }},
      {"*3\r\n:1\r\n:2\r\n$1\r\nx\r\n", [&] { store->Ranks("甲"); }},
      {"+OK\r\n", [&] { store->Count(); }},
      {"*1\r\n$1\r\n5\r\n", [&] { store->RecordAll({Player("甲", 1, 1, 0)}, 0, 100); }},
      {"-WRONGTYPE Operation against a key holding the wrong kind of value\r\n", [&] { store->Count(); }},
  };
  for (const auto& [reply, call] : cases) {
    SCOPED_TRACE(reply);
    link.replies = {reply, ":1\r\n"};
    EXPECT_THROW(call(), lb::StoreError);
  }
  link.replies = {"$-1\r\n"};
  EXPECT_FALSE(store->Ranks("甲"));
}

namespace {

// A shared store that records uploads but cannot be read back: the moment between an
// upload going in and the shared store going away.
class UnreadableSharedStore : public lb::SharedRankingStore {
 public:
  std::vector<lb::StoredPlayer> LoadAll() override { throw lb::StoreError("gone"); }
  void Begin() override {}
  void Commit() override {}
  void Rollback() override {}
  void UpdateValues(const lb::StoredPlayer&) override {}
  std::optional<lb::StoredPlayer> Find(const std::string&) override { return std::nullopt; }
  bool InsertIfAbsent(lb::StoredPlayer& p) override {
    p.id = ++ids;
    return true;
  }
  std::uint64_t Version() override { throw lb::StoreError("gone"); }
  std::size_t Count() override { return 0; }
  std::vector<lb::StoredPlayer> Top(int, std::size_t) override { throw lb::StoreError("gone"); }
  std::uint64_t TopVersion() override { throw lb::StoreError("gone"); }
  std::optional<std::array<std::uint64_t, 3>> Ranks(const std::string&) override { throw lb::StoreError("gone"); }
  int ids = 0;
};

}  // namespace

TEST(SharedStore, ARankingThatCannotBeReadIsAServerErrorNotACrash) {
  spdlog::level::level_enum before = spdlog::get_level();
  spdlog::set_level(spdlog::level::off);
  UnreadableSharedStore store;
  lb::Board board(store);
  asio::io_context io;
  lb::ServerOptions options;
  options.port = 0;
  lb::Server server(io, board, options);
  std::string error;
  ASSERT_TRUE(server.Listen(&error)) << error;
  std::thread thread([&] { io.run(); });
  {
    RawClient c(server.Port());
    for (bool compact : {true, false}) {
      SCOPED_TRACE(compact);
      ASSERT_TRUE(c.Send(net::Encode(net::MakeRequest(
          leaderboard::kOpUpload, {{1, std::string("甲|1|1|0")}, {2, kTokenA}, {3, compact}}))));
      std::optional<net::Frame> f = c.ReadFrame();
      ASSERT_TRUE(f);
      EXPECT_EQ(f->returnCode, leaderboard::kServerError);
    }
  }
  server.Stop();
  thread.join();
  spdlog::set_level(before);
}
