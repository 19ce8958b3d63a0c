// A game killed at random moments (SIGKILL: no quit save, no clean-up) keeps its two stores in
// agreement and loses at most about the last second of play. The game runs in a forked child
// at the pace of a window (60 frames a second), recruits its free first general, then changes
// its silver every frame and tells the parent each value with the time it was set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "app/GameApp.h"
#include "app/Script.h"
#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"
#include "roster/RecruitRules.h"
#include "state/DataManager.h"
#include "support/TempDir.h"

namespace {

struct Report {
  int money;
  std::int64_t at;  // CLOCK_MONOTONIC, nanoseconds: the same clock in both processes
};

std::int64_t Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

[[noreturn]] void PlayUntilKilled(const std::string& dataDir, int reportFd) {
  GameOptions o;
  o.headless = true;
  o.dataDir = dataDir;
  o.configPath = std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml";
  o.seed = 1;
  o.firstScene = "GameMain";
  GameApp app(std::move(o));
  if (!app.Start()) _exit(3);
  app.Step(app.FixedStep());
  std::ostringstream quiet;
  ScriptRunner runner(app, quiet);
  std::string error;
  auto script = Script::Parse(
      "frames 2\npress 新手Panel.btSure\ntoggle BottomCtl.listToggle[4] on\nframes 20\n"
      "press 招募Ctl.list武将[0]\npress 招募Ctl.btMoney\n",
      "kill", error);
  if (!script) _exit(4);
  auto next = std::chrono::steady_clock::now();
  for (auto& c : script->commands) {
    if (!runner.Execute(c).ok) _exit(5);
  }
  for (int money = 1;; ++money) {
    DataManager::Instance->Player().money = money;
    app.Step(app.FixedStep());
    Report r{money, Now()};
    if (write(reportFd, &r, sizeof r) != sizeof r) _exit(6);
    next += std::chrono::milliseconds(16);
    std::this_thread::sleep_until(next);
  }
}

TEST(KillTest, AfterAKillAtAnyMomentTheStoresAgreeAndAtMostTheLastSecondIsLost) {
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> delayMs(0, 1800);
  for (int round = 0; round < 5; ++round) {
    const int delay = delayMs(rng);
    SCOPED_TRACE("killed " + std::to_string(delay) + " ms after start");
    TempDir dir;
    const std::string data = dir.File("data");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      PlayUntilKilled(data, fds[1]);
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    const std::int64_t killedAt = Now();
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself with " << WEXITSTATUS(status);
    std::vector<Report> reports;
    for (Report r; read(fds[0], &r, sizeof r) == sizeof r;) reports.push_back(r);
    close(fds[0]);

    auto save = SaveStore::Open(data + "/save.db");
    auto prefs = PrefStore::Open(data + "/prefs.db");
    std::optional<std::string> team = save->Get("listTeam");
    const std::size_t generals = team ? nlohmann::json::parse(*team).size() : 0;
    // The flag of the free recruit never stands without the general it paid for.
    if (prefs->HasKey(kFirstGeneralKey)) EXPECT_EQ(generals, 1u);
    if (reports.empty()) continue;  // killed before the recruit was over
    EXPECT_EQ(generals, 1u) << "the recruit happened before the silver began to change";
    std::optional<std::string> player = save->Get("listPlayer");
    ASSERT_TRUE(player) << "the game played " << reports.size() << " frames and saved nothing";
    const int saved = nlohmann::json::parse(*player)[0]["money"].get<int>();
    // The first value that did not reach the file was set this long before the kill.
    for (const Report& r : reports) {
      if (r.money != saved + 1) continue;
      const double lostSeconds = double(killedAt - r.at) / 1e9;
      // About one second between saves, plus the time a loaded machine takes to write one.
      EXPECT_LT(lostSeconds, 1.6) << "saved silver " << saved << " of " << reports.back().money;
    }
  }
}

}  // namespace
