// End to end: the real legions-server program as a child process on loopback, and the
// headless game with its real client switching to the leaderboard tab.
#include <gtest/gtest.h>

#include <functional>
#include <signal.h>
#include <sys/wait.h>

#include <poll.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "leaderboard/LeaderboardHarness.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "state/DataManager.h"
#include "support/ServerProcess.h"

using namespace std::chrono_literals;
using lbtest::LeaderboardGame;

namespace {

using servertest::ServerProcess;

// The player opens the leaderboard and waits for the answer; returns the names shown.
std::vector<std::string> UploadAndLook(LeaderboardGame& g) {
  g.OpenLeaderboard();
  EXPECT_TRUE(g.FramesUntil([&] { return !g.LoadingShown(); })) << "no answer from the server";
  return g.ShownNames();
}

void SetRecord(LeaderboardGame& g, int level, int floor, int vip) {
  DataPlayer& p = *(*DataManager::Instance->listPlayer)[0];
  p.levelTeam = level;
  p.moTa最高层 = floor;
  p.vip = vip;
}

}  // namespace

TEST(LeaderboardEndToEnd, TwoPlayersUploadAndBothSeeEachOther) {
  looptest::TempDir dir;
  ServerProcess server(dir.str() + "/server");
  ASSERT_GT(server.port(), 0);
  std::string tokenOf甲;
  {
    LeaderboardGame 甲("127.0.0.1", server.port(), "甲");
    SetRecord(甲, 3, 20, 1);
    EXPECT_EQ(UploadAndLook(甲), std::vector<std::string>{"甲"});
    EXPECT_EQ(甲->text("排行榜Ctl.text我的名次"), "我的名次: 1");
    tokenOf甲 = 甲.Pref("leaderboardToken");
  }
  {
    LeaderboardGame 乙("127.0.0.1", server.port(), "乙");
    SetRecord(乙, 9, 5, 0);
    EXPECT_EQ(UploadAndLook(乙), (std::vector<std::string>{"乙", "甲"}));
    EXPECT_EQ(乙->text("排行榜Ctl.text我的名次"), "我的名次: 1");
    ASSERT_TRUE(乙->press("排行榜Ctl.btMoTa"));
    EXPECT_EQ(乙.ShownNames(), (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(乙->text("排行榜Ctl.text我的名次"), "我的名次: 2");
  }
  // 甲 again, on another start of the game: the same name and token.
  LeaderboardGame 甲("127.0.0.1", server.port(), "甲", tokenOf甲);
  SetRecord(甲, 3, 21, 1);
  EXPECT_EQ(UploadAndLook(甲), (std::vector<std::string>{"乙", "甲"}));
  EXPECT_EQ(甲->text("排行榜Ctl.text我的名次"), "我的名次: 2");
  EXPECT_EQ(甲->text("排行榜Ctl.listGo[1]/TextMoTa"), "21");
  EXPECT_EQ(lbtest::CountLog("连接成功"), 1);  // this game's connection, made at start
}

TEST(LeaderboardEndToEnd, AServerRestartKeepsTheRows) {
  looptest::TempDir dir;
  const std::string data = dir.str() + "/server";
  {
    ServerProcess server(data);
    LeaderboardGame 甲("127.0.0.1", server.port(), "甲");
    EXPECT_EQ(UploadAndLook(甲), std::vector<std::string>{"甲"});
    EXPECT_EQ(server.Stop(), 0);  // SIGTERM is a clean exit
  }
  ServerProcess again(data);
  LeaderboardGame 乙("127.0.0.1", again.port(), "乙");
  SetRecord(乙, 1, 1, 0);
  EXPECT_EQ(UploadAndLook(乙), (std::vector<std::string>{"甲", "乙"}));
}

TEST(LeaderboardEndToEnd, AStoppedServerIsSaidAndTheRankingComesByItselfWhenItIsBack) {
  looptest::TempDir dir;
  const std::string data = dir.str() + "/server";
  auto server = std::make_unique<ServerProcess>(data);
  const int port = server->port();
  LeaderboardGame g("127.0.0.1", port, "甲");
  ASSERT_TRUE(g.FramesUntil([&] { return g.cm().peer->IsConnected(); }));
  EXPECT_EQ(server->Stop(), 0);
  ASSERT_TRUE(g.FramesUntil([&] { return lbtest::CountLog("断开连接") == 1; }));

  g.OpenLeaderboard();
  // Ten seconds of play with no server: the page says so, the game goes on, and the client
  // retries at once and then backs off instead of trying every frame.
  for (int i = 0; i < 10; ++i) {
    g->seconds(1);
    std::this_thread::sleep_for(20ms);  // lets each failed attempt come back
  }
  EXPECT_TRUE(g.LoadingShown());
  EXPECT_EQ(g->text("排行榜Ctl.textLoad"), "排行榜无法连接,恢复后自动刷新");
  EXPECT_TRUE(g->visible("排行榜Ctl.btRetry"));
  EXPECT_EQ(g.ShownNames(), std::vector<std::string>{});
  EXPECT_EQ(lbtest::CountLog("已传送数据"), 0);  // nothing went out
  const int failures = lbtest::CountLog("连接异常");
  EXPECT_GE(failures, 3);
  EXPECT_LE(failures, 8);
  EXPECT_GT(g.cm().RetryIn(), 0.0f);

  // The retry button tries at once, and says loading meanwhile.
  ASSERT_TRUE(g->press("排行榜Ctl.btRetry"));
  EXPECT_EQ(g->text("排行榜Ctl.textLoad"), "加载中...");
  ASSERT_TRUE(g.FramesUntil([&] { return lbtest::CountLog("连接异常") > failures; }));
  ASSERT_TRUE(g.FramesUntil([&] { return g->visible("排行榜Ctl.btRetry"); }));

  // The server comes back: the page fills by itself, without opening the tab again.
  server = std::make_unique<ServerProcess>(data, port);
  ASSERT_EQ(server->port(), port);
  EXPECT_TRUE(looptest::WaitFor(
      [&] {
        g->seconds(0.25);
        return !g.LoadingShown();
      },
      20s));
  EXPECT_EQ(g.ShownNames(), std::vector<std::string>{"甲"});
  EXPECT_EQ(g->text("排行榜Ctl.text我的名次"), "我的名次: 1");
  EXPECT_EQ(lbtest::CountLog("已传送数据"), 1);
}

TEST(LeaderboardEndToEnd, WithoutAServerThePageSaysSoAndSendsNothing) {
  LeaderboardGame g("", 10001, "甲");
  g.OpenLeaderboard();
  g->frames(3);
  EXPECT_TRUE(g.LoadingShown());
  EXPECT_EQ(g->text("排行榜Ctl.textLoad"), "排行榜无法连接:未设置服务器");
  EXPECT_FALSE(g->visible("排行榜Ctl.btRetry"));
  EXPECT_EQ(lbtest::CountLog("已传送数据"), 0);
}

TEST(LeaderboardEndToEnd, OnlyTheFirstTokenOfANameChangesItsRow) {
  looptest::TempDir dir;
  ServerProcess server(dir.str() + "/server");
  std::string token;
  {
    LeaderboardGame owner("127.0.0.1", server.port(), "甲");
    SetRecord(owner, 5, 10, 1);
    UploadAndLook(owner);
    token = owner.Pref("leaderboardToken");
    EXPECT_FALSE(owner->visible("排行榜Ctl.text名字已被使用"));
  }
  {
    LeaderboardGame impostor("127.0.0.1", server.port(), "甲");
    SetRecord(impostor, 100, 999, 20);
    EXPECT_EQ(UploadAndLook(impostor), std::vector<std::string>{"甲"});
    EXPECT_NE(impostor.Pref("leaderboardToken"), token);
    EXPECT_TRUE(impostor->visible("排行榜Ctl.text名字已被使用"));
    EXPECT_EQ(impostor->text("排行榜Ctl.listGo[0]/TextLevel"), "5");  // the owner's row, unchanged
    EXPECT_EQ(impostor->text("排行榜Ctl.text我的名次"), "我的名次: --");
  }
  LeaderboardGame owner("127.0.0.1", server.port(), "甲", token);
  SetRecord(owner, 6, 10, 1);
  UploadAndLook(owner);
  EXPECT_FALSE(owner->visible("排行榜Ctl.text名字已被使用"));
  EXPECT_EQ(owner->text("排行榜Ctl.listGo[0]/TextLevel"), "6");
  EXPECT_EQ(owner->text("排行榜Ctl.text我的名次"), "我的名次: 1");
}

// With a server reachable, the name entry says at once (once typing pauses) when a name is
// another player's, and Begin waits for a free one.
TEST(LeaderboardEndToEnd, TheNameEntrySaysAtOnceWhenANameIsTaken) {
  looptest::TempDir dir;
  ServerProcess server(dir.str() + "/server");
  {
    LeaderboardGame owner("127.0.0.1", server.port(), "曹操");
    UploadAndLook(owner);
  }
  GameHarness h(HarnessOptions{.configPath = lbtest::WriteConfig(dir.str(), "127.0.0.1", server.port())});
  auto framesUntil = [&](const std::function<bool()>& cond) {
    return looptest::WaitFor([&] {
      h.frames(1);
      return cond();
    });
  };
  ASSERT_TRUE(h.type("开始Panel.input名字", "曹操"));
  ASSERT_TRUE(framesUntil([&] { return h.visible("开始Panel.textTaken"); })) << "no word about the taken name";
  EXPECT_EQ(h.text("开始Panel.textTaken"), "这个名字已被其他玩家使用");
  EXPECT_FALSE(h.press("开始Panel.buttonBegin"));
  EXPECT_EQ(h.world().SceneName(), "Start");

  ASSERT_TRUE(h.type("开始Panel.input名字", "曹丕"));
  EXPECT_FALSE(h.visible("开始Panel.textTaken")) << "the word goes with the name it was about";
  ASSERT_TRUE(framesUntil([&] { return h.press("开始Panel.buttonBegin"); }));
  h.frames(2);
  EXPECT_EQ(h.world().SceneName(), "GameMain");
}

namespace {

// A stand-in server that closes connections without answering, as the real one does when
// its idle time runs out just as an upload arrives, and answers only from a given connection.
class ClosingServer {
 public:
  explicit ClosingServer(int answerOn) : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}), answerOn_(answerOn) {
    thread_ = std::thread([this] { Run(); });
  }
  ~ClosingServer() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return acceptor_.local_endpoint().port(); }
  std::vector<net::Frame> requests;  // read them after the game is done with the server

 private:
  bool Ready(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 20) > 0;
  }
  std::optional<net::Frame> ReadFrame(asio::ip::tcp::socket& s) {
    net::FrameReader reader(4096);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!stop_ && std::chrono::steady_clock::now() < until) {
      if (!Ready(s.native_handle())) continue;
      std::uint8_t buf[4096];
      std::error_code ec;
      std::size_t n = s.read_some(asio::buffer(buf), ec);
      if (ec) return std::nullopt;
      const std::uint8_t* p = buf;
      while (n > 0) {
        const std::size_t used = reader.Feed(p, n);
        p += used;
        n -= used;
        if (reader.Failed()) return std::nullopt;
        if (auto f = reader.Take()) return f;
      }
    }
    return std::nullopt;
  }
  void Run() {
    for (int connection = 1; !stop_; ++connection) {
      while (!stop_ && !Ready(acceptor_.native_handle())) {
      }
      if (stop_) return;
      asio::ip::tcp::socket s = acceptor_.accept();
      std::optional<net::Frame> f = ReadFrame(s);
      if (!f) return;
      requests.push_back(*f);
      if (connection == answerOn_) {
        const std::string compact =
            R"({"byLevel":[{"name":"甲","level":1,"moTa层数":1,"vip":0}],"byFloor":[{"name":"甲","level":1,"moTa层数":1,"vip":0}],)"
            R"("byVip":[{"name":"甲","level":1,"moTa层数":1,"vip":0}],"myRanks":[1,1,1]})";
        asio::write(s, asio::buffer(net::Encode(net::MakeResponse(1, 0, {{1, compact}}))));
        while (!stop_) std::this_thread::sleep_for(5ms);
        return;
      }
      s.close();  // between frames: an orderly close, like the idle close
    }
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  int answerOn_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST(LeaderboardEndToEnd, AnUploadThatMeetsTheIdleCloseIsSentOnceMore) {
  std::vector<net::Frame> requests;
  {
    ClosingServer server(/*answerOn=*/2);
    LeaderboardGame g("127.0.0.1", server.port(), "甲");
    ASSERT_TRUE(g.FramesUntil([&] { return g.cm().peer->IsConnected(); }));
    g.OpenLeaderboard();
    ASSERT_TRUE(g.FramesUntil([&] { return !g.LoadingShown(); }));
    EXPECT_EQ(g.ShownNames(), std::vector<std::string>{"甲"});
    EXPECT_EQ(lbtest::CountLog("断开连接"), 1);
    requests = server.requests;
  }
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1], requests[0]);
  const net::Value* compact = &requests[0].parameters.at(leaderboard::kParamCompact);
  EXPECT_EQ(*compact, net::Value(true));  // the game asks for the compact answer
}

TEST(LeaderboardEndToEnd, AnUploadIsSentOnceMoreOnlyOnce) {
  ClosingServer server(/*answerOn=*/0);
  LeaderboardGame g("127.0.0.1", server.port(), "甲");
  ASSERT_TRUE(g.FramesUntil([&] { return g.cm().peer->IsConnected(); }));
  g.OpenLeaderboard();
  ASSERT_TRUE(g.FramesUntil([&] { return lbtest::CountLog("断开连接") == 2; }));
  g->frames(30);
  EXPECT_EQ(lbtest::CountLog("断开连接"), 2);
  EXPECT_TRUE(g.LoadingShown());
  EXPECT_EQ(g->text("排行榜Ctl.textLoad"), "排行榜无法连接,恢复后自动刷新");
  EXPECT_TRUE(g->visible("排行榜Ctl.btRetry"));
}
