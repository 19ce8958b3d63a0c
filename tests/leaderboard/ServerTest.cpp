// The leaderboard server: upload checks, the board and its store, the config file, and the
// real server on loopback with well-behaved and badly behaved clients.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "Board.h"
#include "RankingStore.h"
#include "ServerConfig.h"
#include "ServerHost.h"
#include "Upload.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "leaderboard/LoopbackTools.h"

using namespace std::chrono_literals;
using looptest::RawClient;
using looptest::TempDir;

namespace {

const std::string kTokenA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kTokenB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

net::Bytes UploadFrame(const std::string& text, const std::string& token) {
  return net::Encode(net::MakeRequest(leaderboard::kOpUpload, {{1, text}, {2, token}}));
}

nlohmann::json RankingOf(const net::Frame& f) {
  const std::string* text = net::TextAt(f.parameters, leaderboard::kParamText);
  return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

std::vector<std::string> NamesOf(const nlohmann::json& rows) {
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.at("name").get<std::string>());
  return names;
}

// A server in the background of the test, on a free loopback port, with its data in dir.
struct RunningServer {
  explicit RunningServer(const std::string& dir, lb::ServerLimits limits = {}) {
    lb::ServerSettings s;
    s.net.port = 0;
    s.net.limits = limits;
    s.dataDir = dir;
    std::string error;
    if (!host.Open(s, &error)) throw std::runtime_error(error);
    host.RunInBackground();
  }
  ~RunningServer() {
    host.Stop();
    host.Join();
  }
  int port() const { return host.Port(); }
  lb::ServerHost host;
};

// Quiet logs: the robustness tests provoke warnings on purpose.
struct QuietLog {
  QuietLog() : before(spdlog::get_level()) { spdlog::set_level(spdlog::level::err); }
  ~QuietLog() { spdlog::set_level(before); }
  spdlog::level::level_enum before;
};

}  // namespace

// --- upload checks ----------------------------------------------------------------------

TEST(UploadParser, AcceptsAndRefusesByTheRules) {
  struct Case {
    std::string text;
    std::optional<lb::Upload> expected;
  };
  const std::string name32 = [] {
    std::string s;
    for (int i = 0; i < 32; ++i) s += "名";
    return s;
  }();
  const Case cases[] = {
      {"测试|12|35|3", lb::Upload{"测试", 12, 35, 3}},
      {"a|b|1|1|0", lb::Upload{"a|b", 1, 1, 0}},  // split from the right
      {"||1|1|0", lb::Upload{"|", 1, 1, 0}},
      {name32 + "|100|2147483647|20", lb::Upload{name32, 100, 2147483647, 20}},
      {name32 + "名|1|1|0", std::nullopt},  // 33 characters
      {"|12|35|3", std::nullopt},           // empty name
      {"甲|0|1|0", std::nullopt},
      {"甲|101|1|0", std::nullopt},
      {"甲|1|0|0", std::nullopt},
      {"甲|1|1|-1", std::nullopt},
      {"甲|1|1|21", std::nullopt},
      {"甲|+5|1|0", std::nullopt},
      {"甲| 5|1|0", std::nullopt},
      {"甲|5x|1|0", std::nullopt},
      {"甲||1|0", std::nullopt},
      {"甲|1|99999999999|0", std::nullopt},
      {"甲|1|1", std::nullopt},
      {"", std::nullopt},
      {"\xC0\xAF|1|1|0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    lb::ParsedUpload p = lb::ParseUpload(c.text);
    EXPECT_EQ(p.upload, c.expected);
    EXPECT_EQ(p.error.empty(), c.expected.has_value());
  }
}

TEST(UploadParser, TokensArePrintableAndOfSaneLength) {
  EXPECT_TRUE(lb::IsValidToken(kTokenA));
  EXPECT_TRUE(lb::IsValidToken(std::string(16, 'x')));
  EXPECT_TRUE(lb::IsValidToken(std::string(128, '~')));
  EXPECT_FALSE(lb::IsValidToken(std::string(15, 'x')));
  EXPECT_FALSE(lb::IsValidToken(std::string(129, 'x')));
  EXPECT_FALSE(lb::IsValidToken("0123456789abcdef 123"));
  EXPECT_FALSE(lb::IsValidToken("0123456789abcdef\n"));
}

// --- the board and its store ------------------------------------------------------------

TEST(Board, KeepsFirstUploadOrderAndOwnershipAcrossARestart) {
  TempDir dir;
  const std::string path = (dir.path() / "lb.db").string();
  {
    auto store = lb::OpenSqliteStore(path);
    lb::Board board(*store);
    EXPECT_EQ(board.Apply({"甲", 5, 10, 1}, kTokenA), lb::UploadOutcome::Recorded);
    EXPECT_EQ(board.Apply({"乙", 9, 3, 0}, kTokenB), lb::UploadOutcome::Recorded);
    EXPECT_EQ(board.Apply({"甲", 6, 11, 1}, kTokenA), lb::UploadOutcome::Recorded);  // stays first
    ASSERT_TRUE(board.Commit());
  }
  auto store = lb::OpenSqliteStore(path);
  lb::Board board(*store);
  const nlohmann::json rows = nlohmann::json::parse(board.RankingJson());
  EXPECT_EQ(rows, nlohmann::json::parse(R"([
      {"name":"甲","level":6,"moTa层数":11,"vip":1,"is有过记录":true},
      {"name":"乙","level":9,"moTa层数":3,"vip":0,"is有过记录":true}])"));
  EXPECT_EQ(board.Apply({"甲", 100, 100, 20}, kTokenB), lb::UploadOutcome::NameTaken);
  EXPECT_EQ(board.Apply({"甲", 6, 11, 1}, kTokenA), lb::UploadOutcome::Unchanged);
  EXPECT_EQ(nlohmann::json::parse(board.RankingJson()), rows);
}

TEST(Board, EncodesTheRankingOnlyAfterARowChanged) {
  TempDir dir;
  auto store = lb::OpenSqliteStore((dir.path() / "lb.db").string());
  lb::Board board(*store);
  board.Apply({"甲", 5, 10, 1}, kTokenA);
  board.Commit();
  auto first = board.RankingMessage(0);
  board.Apply({"甲", 5, 10, 1}, kTokenA);    // unchanged
  board.Apply({"甲", 50, 10, 1}, kTokenB);   // refused
  board.Commit();
  EXPECT_EQ(board.RankingMessage(0), first);
  EXPECT_EQ(board.Rebuilds(), 1);
  board.Apply({"甲", 6, 10, 1}, kTokenA);
  board.Commit();
  EXPECT_NE(board.RankingMessage(0), first);
  EXPECT_EQ(board.Rebuilds(), 2);
}

TEST(Board, AChangeInOneChunkOfRowsShowsInTheWholeRanking) {
  TempDir dir;
  auto store = lb::OpenSqliteStore((dir.path() / "lb.db").string());
  lb::Board board(*store);
  const int rows = static_cast<int>(lb::Board::kRowsPerChunk) * 2 + 5;
  for (int i = 0; i < rows; ++i) board.Apply({"p" + std::to_string(i), 1, 1 + i, 0}, kTokenA);
  ASSERT_TRUE(board.Commit());
  nlohmann::json before = nlohmann::json::parse(board.RankingJson());
  ASSERT_EQ(before.size(), static_cast<std::size_t>(rows));
  const int middle = static_cast<int>(lb::Board::kRowsPerChunk) + 7;
  board.Apply({"p" + std::to_string(middle), 42, 1 + middle, 0}, kTokenA);
  board.Apply({"新", 2, 2, 2}, kTokenB);
  ASSERT_TRUE(board.Commit());
  const nlohmann::json after = nlohmann::json::parse(board.RankingJson());
  before[middle]["level"] = 42;
  before.push_back({{"name", "新"}, {"level", 2}, {"moTa层数", 2}, {"vip", 2}, {"is有过记录", true}});
  EXPECT_EQ(after, before) << nlohmann::json::diff(before, after).dump();
}

TEST(Board, NamesNeedingEscapesStayValidJson) {
  TempDir dir;
  auto store = lb::OpenSqliteStore((dir.path() / "lb.db").string());
  lb::Board board(*store);
  const std::string odd = "a\"b\\c\n\x01|</script>";
  board.Apply({odd, 1, 1, 0}, kTokenA);
  board.Commit();
  EXPECT_EQ(nlohmann::json::parse(board.RankingJson())[0]["name"], odd);
}

namespace {

// A store whose commits can be made to fail, to see the board recover.
class FlakyStore : public lb::RankingStore {
 public:
  std::vector<lb::StoredPlayer> LoadAll() override { return committed; }
  void Begin() override { staged = committed; }
  void Commit() override {
    if (failCommit) throw lb::StoreError("disk full");
    committed = staged;
  }
  void Rollback() override { staged.clear(); }
  void Insert(lb::StoredPlayer& p) override {
    p.id = static_cast<std::int64_t>(staged.size()) + 1;
    staged.push_back(p);
  }
  void UpdateValues(const lb::StoredPlayer& p) override {
    for (auto& s : staged)
      if (s.id == p.id) s = p;
  }
  std::vector<lb::StoredPlayer> committed, staged;
  bool failCommit = false;
};

}  // namespace

TEST(Board, AFailedCommitLeavesWhatTheStoreReallyHolds) {
  FlakyStore store;
  lb::Board board(store);
  board.Apply({"甲", 5, 10, 1}, kTokenA);
  ASSERT_TRUE(board.Commit());
  store.failCommit = true;
  board.Apply({"甲", 7, 10, 1}, kTokenA);
  board.Apply({"乙", 1, 1, 0}, kTokenB);
  std::string error;
  EXPECT_FALSE(board.Commit(&error));
  EXPECT_EQ(error, "disk full");
  EXPECT_EQ(NamesOf(nlohmann::json::parse(board.RankingJson())), std::vector<std::string>{"甲"});
  EXPECT_EQ(nlohmann::json::parse(board.RankingJson())[0]["level"], 5);
}

TEST(SqliteStore, RefusesAFileThatIsNotADatabase) {
  TempDir dir;
  const std::string path = (dir.path() / "lb.db").string();
  std::ofstream(path) << "this is not a database, and it is long enough to look like a header.........";
  EXPECT_THROW(lb::OpenSqliteStore(path), lb::StoreError);
}

// --- settings ---------------------------------------------------------------------------

TEST(ServerSettings, TheShippedConfigFileReadsAsTheDefaults) {
  lb::ServerSettings read;
  EXPECT_TRUE(lb::ReadSettingsFile(LEGIONS_TEST_DIR "/../server/legions-server.toml", read).empty());
  const lb::ServerSettings defaults;
  EXPECT_EQ(read.net.address, defaults.net.address);
  EXPECT_EQ(read.net.port, defaults.net.port);
  EXPECT_EQ(read.net.limits.maxFrameBytes, defaults.net.limits.maxFrameBytes);
  EXPECT_EQ(read.net.limits.maxConnections, defaults.net.limits.maxConnections);
  EXPECT_EQ(read.net.limits.idleSeconds, defaults.net.limits.idleSeconds);
  EXPECT_EQ(read.net.limits.requestsPerSecond, defaults.net.limits.requestsPerSecond);
  EXPECT_EQ(read.net.limits.maxPendingResponses, defaults.net.limits.maxPendingResponses);
  EXPECT_EQ(read.storeFile, defaults.storeFile);
  EXPECT_EQ(read.fullSync, defaults.fullSync);
  EXPECT_EQ(read.logLevel, defaults.logLevel);
  EXPECT_TRUE(lb::CheckSettings(read).empty());
}

TEST(ServerSettings, ReportsEveryProblem) {
  struct Case {
    const char* toml;
    const char* problem;
  };
  const Case cases[] = {
      {"[server]\nprot = 1\n", "unknown key server.prot"},
      {"[sever]\n", "unknown section [sever]"},
      {"[server]\nport = \"10001\"\n", "server.port has the wrong type"},
      {"[server]\nport = 70000\n", "server.port must be 0 to 65535"},
      {"[limits]\nmax_frame_bytes = 10\n", "limits.max_frame_bytes must be 64"},
      {"[limits]\nidle_seconds = 0\n", "limits.idle_seconds must be above 0"},
      {"[limits]\nrequests_per_second = -1\n", "limits.requests_per_second must be above 0"},
      {"[store]\nsynchronous = \"sometimes\"\n", "store.synchronous must be"},
      {"[store]\nengine = \"mysql\"\n", "store.engine \"mysql\" is not known"},
      {"[log]\nlevel = \"loud\"\n", "log.level \"loud\""},
      {"[server\n", "config:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toml);
    lb::ServerSettings s;
    std::vector<std::string> problems = lb::ReadSettingsText(c.toml, s);
    for (std::string& p : lb::CheckSettings(s)) problems.push_back(p);
    bool found = false;
    for (const std::string& p : problems) found = found || p.find(c.problem) != std::string::npos;
    EXPECT_TRUE(found) << (problems.empty() ? "no problem reported" : problems[0]);
  }
}

// --- the server on loopback -------------------------------------------------------------

TEST(LeaderboardServer, AnswersAnUploadWithTheWholeRanking) {
  TempDir dir;
  RunningServer server(dir.str());
  RawClient a(server.port());
  RawClient b(server.port());
  ASSERT_TRUE(a.Send(UploadFrame("甲|5|10|1", kTokenA)));
  std::optional<net::Frame> ra = a.ReadFrame();
  ASSERT_TRUE(ra);
  EXPECT_EQ(ra->kind, net::FrameKind::Response);
  EXPECT_EQ(ra->code, leaderboard::kOpUpload);
  EXPECT_EQ(ra->returnCode, leaderboard::kOk);
  EXPECT_EQ(NamesOf(RankingOf(*ra)), std::vector<std::string>{"甲"});

  ASSERT_TRUE(b.Send(UploadFrame("乙|9|3|0", kTokenB)));
  std::optional<net::Frame> rb = b.ReadFrame();
  ASSERT_TRUE(rb);
  EXPECT_EQ(NamesOf(RankingOf(*rb)), (std::vector<std::string>{"甲", "乙"}));
}

TEST(LeaderboardServer, RefusesRequestsItCannotRecord) {
  TempDir dir;
  RunningServer server(dir.str());
  RawClient owner(server.port());
  ASSERT_TRUE(owner.Send(UploadFrame("甲|5|10|1", kTokenA)));
  ASSERT_TRUE(owner.ReadFrame());

  struct Case {
    const char* what;
    net::Bytes frame;
    std::int16_t returnCode;
    bool carriesRanking;
  };
  const Case cases[] = {
      {"unknown operation", net::Encode(net::MakeRequest(2, {{1, std::string("甲|1|1|0")}})), leaderboard::kUnknownOperation,
       false},
      {"no token", net::Encode(net::MakeRequest(1, {{1, std::string("丙|1|1|0")}})), leaderboard::kInvalidUpload, false},
      {"short token", UploadFrame("丙|1|1|0", "short"), leaderboard::kInvalidUpload, false},
      {"no text", net::Encode(net::MakeRequest(1, {{2, kTokenB}})), leaderboard::kInvalidUpload, false},
      {"text as a number", net::Encode(net::MakeRequest(1, {{1, std::int32_t{5}}, {2, kTokenB}})),
       leaderboard::kInvalidUpload, false},
      {"empty name", UploadFrame("|1|1|0", kTokenB), leaderboard::kInvalidUpload, false},
      {"level 101", UploadFrame("丙|101|1|0", kTokenB), leaderboard::kInvalidUpload, false},
      {"someone else's name", UploadFrame("甲|100|999|20", kTokenB), leaderboard::kNameTaken, true},
  };
  RawClient other(server.port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(other.Send(c.frame));
    std::optional<net::Frame> r = other.ReadFrame();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->returnCode, c.returnCode);
    EXPECT_TRUE(net::TextAt(r->parameters, leaderboard::kParamReason));
    EXPECT_EQ(net::TextAt(r->parameters, leaderboard::kParamText) != nullptr, c.carriesRanking);
  }
  // None of it changed the board.
  ASSERT_TRUE(owner.Send(UploadFrame("甲|5|10|1", kTokenA)));
  std::optional<net::Frame> r = owner.ReadFrame();
  ASSERT_TRUE(r);
  EXPECT_EQ(RankingOf(*r), nlohmann::json::parse(R"([{"name":"甲","level":5,"moTa层数":10,"vip":1,"is有过记录":true}])"));
}

TEST(LeaderboardServer, DropsBadClientsAndKeepsServingTheOthers) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  limits.maxFrameBytes = 1024;
  RunningServer server(dir.str(), limits);
  const net::Bytes upload = UploadFrame("甲|5|10|1", kTokenA);
  struct Case {
    const char* what;
    net::Bytes sent;
  };
  net::Bytes oversized = net::Encode(net::MakeRequest(1, {{1, std::string(2000, 'a')}}));
  net::Bytes announcedHuge = {0x7F, 0xFF, 0xFF, 0xFF, 1, 0, 1};
  net::Bytes garbage(300, 0x5A);
  net::Bytes notUtf8 = {0, 0, 0, 12, 1, 0, 1, 0, 1, 0, 1, 5, 0, 0, 0, 1};
  notUtf8.push_back(0xFF);
  notUtf8[3] = static_cast<std::uint8_t>(notUtf8.size() - 4);
  net::Bytes aResponse = net::Encode(net::MakeResponse(1, 0, {}));
  const Case cases[] = {
      {"oversized frame", oversized},
      {"announced 2 GiB", announcedHuge},
      {"garbage", garbage},
      {"text that is not UTF-8", notUtf8},
      {"a response instead of a request", aResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient bad(server.port());
    ASSERT_TRUE(bad.Send(c.sent));
    EXPECT_TRUE(bad.ClosedByPeer());
    RawClient good(server.port());
    ASSERT_TRUE(good.Send(upload));
    std::optional<net::Frame> r = good.ReadFrame();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->returnCode, leaderboard::kOk);
  }
}

TEST(LeaderboardServer, ATruncatedFrameCostsNothingButItsConnection) {
  QuietLog quiet;
  TempDir dir;
  RunningServer server(dir.str());
  {
    RawClient cut(server.port());
    const net::Bytes upload = UploadFrame("甲|5|10|1", kTokenA);
    ASSERT_TRUE(cut.Send(net::Bytes(upload.begin(), upload.begin() + 10)));
  }  // closed half-way
  RawClient good(server.port());
  ASSERT_TRUE(good.Send(UploadFrame("乙|1|1|0", kTokenB)));
  std::optional<net::Frame> r = good.ReadFrame();
  ASSERT_TRUE(r);
  EXPECT_EQ(NamesOf(RankingOf(*r)), std::vector<std::string>{"乙"});
}

TEST(LeaderboardServer, ASlowNeverFinishingFrameDoesNotHoldUpOthersAndTimesOut) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  limits.idleSeconds = 1.0;
  RunningServer server(dir.str(), limits);
  RawClient slow(server.port());
  const net::Bytes upload = UploadFrame("慢|5|10|1", kTokenA);
  ASSERT_TRUE(slow.Send(net::Bytes(upload.begin(), upload.begin() + 6)));
  for (int i = 0; i < 3; ++i) {
    RawClient good(server.port());
    ASSERT_TRUE(good.Send(UploadFrame("快|1|1|" + std::to_string(i), kTokenB)));
    std::optional<net::Frame> r = good.ReadFrame(2000ms);
    ASSERT_TRUE(r);
    EXPECT_EQ(NamesOf(RankingOf(*r)), std::vector<std::string>{"快"});
    ASSERT_TRUE(slow.Send(net::Bytes{upload[6 + static_cast<std::size_t>(i)]}));  // one byte now and then
  }
  EXPECT_TRUE(slow.ClosedByPeer(5000ms));
}

TEST(LeaderboardServer, EnforcesTheRequestRateAndConnectionLimit) {
  QuietLog quiet;
  TempDir dir;
  lb::ServerLimits limits;
  limits.requestsPerSecond = 5;
  limits.maxConnections = 2;
  RunningServer server(dir.str(), limits);

  RawClient flood(server.port());
  net::Bytes burst;
  for (int i = 0; i < 20; ++i) {
    const net::Bytes one = UploadFrame("洪|1|1|0", kTokenA);
    burst.insert(burst.end(), one.begin(), one.end());
  }
  ASSERT_TRUE(flood.Send(burst));
  EXPECT_TRUE(flood.ClosedByPeer());

  RawClient first(server.port());
  RawClient second(server.port());
  RawClient third(server.port());
  EXPECT_TRUE(third.ClosedByPeer());
  ASSERT_TRUE(first.Send(UploadFrame("甲|1|1|0", kTokenB)));
  EXPECT_TRUE(first.ReadFrame());
}

TEST(LeaderboardServer, StopAnswersWhatArrivedAndKeepsIt) {
  TempDir dir;
  {
    RunningServer server(dir.str());
    RawClient a(server.port());
    ASSERT_TRUE(a.Send(UploadFrame("甲|5|10|1", kTokenA)));
    ASSERT_TRUE(a.ReadFrame());
    server.host.Stop();
    EXPECT_TRUE(a.ClosedByPeer());
  }
  RunningServer again(dir.str());
  EXPECT_EQ(again.host.board().Size(), 1u);
}
