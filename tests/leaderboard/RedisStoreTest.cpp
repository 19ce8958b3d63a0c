// The Redis engine of the ranking store against a real redis-server, and two servers that
// share one board through it.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "Board.h"
#include "RankIndex.h"
#include "RankingStore.h"
#include "ServerHost.h"
#include "TokenHash.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "leaderboard/LoopbackTools.h"
#include "leaderboard/RedisProcess.h"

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
    index.Erase(row, {p.level, p.floor, p.vip});
    p.floor = 1 + static_cast<int>(rng() % 8);
    p.level = 1 + static_cast<int>(rng() % 10);
    store->UpdateValues(p);
    index.Insert(row, {p.level, p.floor, p.vip});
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

TEST(RedisStore, WithRedisGoneUploadsFailCleanlyAndTheServerStaysUp) {
  RedisProcess redis;
  NEED_REDIS(redis);
  spdlog::level::level_enum before = spdlog::get_level();
  spdlog::set_level(spdlog::level::off);
  {
    SharedServer server(redis);
    RawClient a(server.port());
    ASSERT_FALSE(Ranking(a, Upload("甲|5|10|1", kTokenA)).is_null());
    redis.Stop();
    std::int16_t rc = -1;
    Ranking(a, Upload("甲|6|10|1", kTokenA), &rc);
    EXPECT_EQ(rc, leaderboard::kServerError);
    RawClient again(server.port());
    Ranking(again, Upload("乙|1|1|0", kTokenB), &rc);
    EXPECT_EQ(rc, leaderboard::kServerError);
  }
  spdlog::set_level(before);
}

TEST(RedisStore, AServerThatCannotReachRedisDoesNotStart) {
  lb::ServerSettings s;
  s.net.port = 0;
  s.storeEngine = "redis";
  s.accounts.enabled = false;
  s.redis.port = 1;  // nothing listens there
  lb::ServerHost host;
  std::string error;
  EXPECT_FALSE(host.Open(s, &error));
  EXPECT_NE(error.find("cannot connect to Redis at 127.0.0.1:1"), std::string::npos) << error;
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
