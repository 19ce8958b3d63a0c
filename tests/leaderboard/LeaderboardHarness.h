// The headless game pointed at a leaderboard server of the test's choosing, on its main
// screen with the tutorial confirmed, and a few steps that the leaderboard tests share.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "leaderboard/ConnectManager.h"
#include "leaderboard/LoopbackTools.h"
#include "leaderboard/排行榜Ctl.h"
#include "platform/core/Log.h"
#include "support/Harness.h"

namespace lbtest {

// The test configuration with its [leaderboard] section replaced (extra: more lines for it).
inline std::string WriteConfig(const std::string& dir, const std::string& host, int port, const std::string& extra = "") {
  std::ifstream in(LEGIONS_TEST_DIR "/support/test-config.toml");
  std::stringstream text;
  text << in.rdbuf();
  std::string toml = std::regex_replace(text.str(), std::regex("\\[leaderboard\\][^\\[]*"), "");
  toml += "\n[leaderboard]\nhost = \"" + host + "\"\nport = " + std::to_string(port) + "\n" + extra;
  const std::string path = dir + "/game.toml";
  std::ofstream(path) << toml;
  return path;
}

// A game on its main screen, named, with the leaderboard at host:port (empty host: none).
class LeaderboardGame {
 public:
  LeaderboardGame(const std::string& host, int port, const std::string& name, const std::string& token = "",
                  const std::string& leaderboardLines = "")
      : config_(WriteConfig(temp_.str(), host, port, leaderboardLines)) {
    Log::ClearHistory();  // so a test counts what this game logged
    HarnessOptions o;
    o.firstScene = "GameMain";
    o.configPath = config_;
    h = std::make_unique<GameHarness>(o);
    h->app().prefs().SetString("Name", name);
    if (!token.empty()) h->app().prefs().SetString("leaderboardToken", token);
    h->app().prefs().Flush();
    if (h->visible("新手Panel.btSure")) { EXPECT_TRUE(h->press("新手Panel.btSure")); }
  }

  GameHarness& operator*() { return *h; }
  GameHarness* operator->() { return h.get(); }

  ConnectManager& cm() { return *ConnectManager::Instance; }
  排行榜Ctl& page() { return *h->world().FindComponent<排行榜Ctl>(); }

  // Switches the leaderboard tab on, as a player does (switching another tab on first if it is on).
  void OpenLeaderboard() {
    if (h->value("BottomCtl.listToggle[8].isOn") == "true") {
      ASSERT_TRUE(h->press("BottomCtl.listToggle[5]"));
    }
    ASSERT_TRUE(h->press("BottomCtl.listToggle[8]"));
  }

  // Runs frames until cond holds or (real) time runs out: answers come over a real socket.
  bool FramesUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    return looptest::WaitFor(
        [&] {
          h->frames(1);
          return cond();
        },
        deadline);
  }

  bool LoadingShown() { return h->visible("排行榜Ctl.panelLoad"); }

  // The names on the rows that are shown, top first.
  std::vector<std::string> ShownNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 排行榜Ctl::kRows; ++i) {
      const std::string row = "排行榜Ctl.listGo[" + std::to_string(i) + "]";
      if (!h->visible(row)) break;
      names.push_back(h->text(row + "/TextName"));
    }
    return names;
  }

  std::string Pref(const std::string& key) { return h->app().prefs().GetString(key, ""); }

  std::unique_ptr<GameHarness> h;

 private:
  looptest::TempDir temp_;
  std::string config_;
};

inline int CountLog(const std::string& line) {
  int n = 0;
  for (const std::string& l : Log::History()) n += l == line;
  return n;
}

}  // namespace lbtest
