// A game killed at random moments (SIGKILL: no quit save, no clean-up) keeps its two stores in
// agreement and loses at most about the last second of play. The game runs in a forked child
// at the pace of a window (60 frames a second), recruits its free first general, then changes
// its silver every frame and tells the parent each value with the time it was set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "app/GameApp.h"
#include "app/Script.h"
#include "inventory/InventoryRules.h"
#include "platform/store/SaveStore.h"
#include "rewards/RewardAdManager.h"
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

// What a file holds, read with plain SQL so that it does not depend on the game's reading.
std::optional<std::string> StoredText(const std::string& file, const char* table, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<std::string> out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    const std::string sql = std::string("SELECT value FROM ") + table + " WHERE key = ?1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW)
        out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// A preference wherever the build keeps it: with the save, or in the preference file.
std::optional<std::string> StoredPref(const std::string& data, const std::string& key) {
  if (auto v = StoredText(data + "/save.db", "prefs", key)) return v;
  return StoredText(data + "/prefs.db", "prefs", key);
}

std::unique_ptr<GameApp> StartGame(const std::string& dataDir) {
  GameOptions o;
  o.headless = true;
  o.dataDir = dataDir;
  o.configPath = std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml";
  o.seed = 1;
  o.firstScene = "GameMain";
  auto app = std::make_unique<GameApp>(std::move(o));
  if (!app->Start()) _exit(3);
  app->Step(app->FixedStep());
  return app;
}

void RunScript(GameApp& app, const std::string& text) {
  std::ostringstream quiet;
  ScriptRunner runner(app, quiet);
  std::string error;
  auto script = Script::Parse(text, "act", error);
  if (!script) _exit(4);
  for (auto& c : script->commands)
    if (!runner.Execute(c).ok) _exit(5);
}

[[noreturn]] void PlayUntilKilled(const std::string& dataDir, int reportFd) {
  auto app = StartGame(dataDir);
  RunScript(*app,
            "frames 2\npress 新手Panel.btSure\ntoggle BottomCtl.listToggle[4] on\nframes 20\n"
            "press 招募Ctl.list武将[0]\npress 招募Ctl.btMoney\n");
  auto next = std::chrono::steady_clock::now();
  for (int money = 1;; ++money) {
    DataManager::Instance->Player().money = money;
    app->Step(app->FixedStep());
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
    std::optional<std::string> team = save->Get("listTeam");
    const std::size_t generals = team ? nlohmann::json::parse(*team).size() : 0;
    // The flag of the free recruit never stands without the general it paid for.
    if (StoredPref(data, kFirstGeneralKey)) {
      EXPECT_EQ(generals, 1u);
    }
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

// --- kills aimed at the save's commits ----------------------------------------------------------
//
// Each act below pays something and records that it did (a gift code and its flag, a video and
// the day's count, chests waiting for room in a full bag and then moved into it). The act runs
// once to count the writes to save.db-wal, then again once per write, killed just after it:
// whatever reached the disk must hold both halves of each act or neither.

enum class Act { kGiftCode, kVideo, kWaitingChests };

// Counts the writes SQLite makes to the save's write-ahead log and kills the process after
// the chosen one. The unix VFS lets its system calls be replaced, which is all this needs.
struct WalWrites {
  static inline int count = 0;
  static inline int killAt = 0;  // 0: never
  static inline sqlite3_syscall_ptr realPwrite = nullptr, realPwrite64 = nullptr, realWrite = nullptr;

  static bool IsSaveWal(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    std::string p(path, static_cast<std::size_t>(n));
    return p.size() >= 11 && p.compare(p.size() - 11, 11, "save.db-wal") == 0;
  }
  static void Wrote(int fd) {
    if (!IsSaveWal(fd)) return;
    if (++count == killAt) kill(getpid(), SIGKILL);
  }
  static ssize_t Pwrite(int fd, const void* b, size_t n, off_t off) {
    ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(realPwrite)(fd, b, n, off);
    Wrote(fd);
    return r;
  }
  static ssize_t Pwrite64(int fd, const void* b, size_t n, off64_t off) {
    ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(realPwrite64)(fd, b, n, off);
    Wrote(fd);
    return r;
  }
  static ssize_t Write(int fd, const void* b, size_t n) {
    ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(realWrite)(fd, b, n);
    Wrote(fd);
    return r;
  }
  static void Install() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    realPwrite = vfs->xGetSystemCall(vfs, "pwrite");
    realPwrite64 = vfs->xGetSystemCall(vfs, "pwrite64");
    realWrite = vfs->xGetSystemCall(vfs, "write");
    if (realPwrite) vfs->xSetSystemCall(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite));
    if (realPwrite64) vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite64));
    if (realWrite) vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(&Write));
  }
};

constexpr int kChestsWon = 3;

// The saved game every act starts from: tutorial seen and, for the chests, a full bag.
void PrepareSave(const std::string& dataDir) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    auto app = StartGame(dataDir);
    RunScript(*app, "frames 2\npress 新手Panel.btSure\nframes 2\n");
    DataManager& dm = *DataManager::Instance;
    for (auto& cell : *dm.listInventory) cell = (*dm.listSkill)[0];
    app->Quit();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "preparing the save failed";
}

[[noreturn]] void DoAct(const std::string& dataDir, Act act, int killAt, int reportFd) {
  auto app = StartGame(dataDir);
  WalWrites::Install();
  WalWrites::killAt = killAt;
  DataManager& dm = *DataManager::Instance;
  switch (act) {
    case Act::kGiftCode:
      RunScript(*app, "toggle BottomCtl.listToggle[7] on\nframes 1\ntype VipFuLi.input礼包 春风十里\npress VipFuLi.btSure\n");
      break;
    case Act::kVideo:
      RunScript(*app, "toggle BottomCtl.listToggle[6] on\nframes 2\n");
      for (int i = 0; i < 2; ++i) {
        auto* manager = app->world().FindComponent<RewardAdManager>();
        if (!manager) _exit(6);
        manager->OnRewardVideoPlayedToEnd();
        app->Step(app->FixedStep());
      }
      break;
    case Act::kWaitingChests:
      // Won in a battle fought with a full bag, kept at a pause, then room is made.
      for (int i = 0; i < kChestsWon; ++i) dm.listDataGoods临时->push_back(inventory::MakeChest("剑", i));
      dm.Save();
      for (int i = 0; i < kChestsWon; ++i) (*dm.listInventory)[i] = nullptr;
      dm.Save();
      break;
  }
  app->Quit();
  const int writes = WalWrites::count;
  if (write(reportFd, &writes, sizeof writes) != sizeof writes) _exit(7);
  _exit(0);
}

int ChestsIn(const nlohmann::json& goods) {
  int n = 0;
  if (goods.is_array())
    for (const auto& g : goods)
      if (g.is_object() && g.value("type类型", "") == "宝箱") n += g.value("amount", 0);
  return n;
}

struct Outcome {
  bool lost = false, paidTwice = false;
  std::string what;
};

Outcome Judge(Act act, const std::string& data) {
  Outcome o;
  const nlohmann::json player = nlohmann::json::parse(StoredText(data + "/save.db", "save", "listPlayer").value_or("[{}]"));
  switch (act) {
    case Act::kGiftCode: {
      const bool flag = StoredPref(data, "春风十里").has_value();
      const int gem = player[0].value("gem", 0);
      const bool paid = gem >= 1100;  // the test config starts with 100 gems
      o.paidTwice = paid && !flag;
      o.lost = flag && !paid;
      o.what = "gem " + std::to_string(gem) + (flag ? ", code redeemed" : ", code free");
      break;
    }
    case Act::kVideo: {
      const int watched = player[0].value("广告次数", 0);
      const std::optional<std::string> count = StoredPref(data, "reward次数");
      const int today = count ? std::atoi(count->c_str()) : 0;
      o.paidTwice = watched > today;  // a video that does not count against the day's limit
      o.lost = watched < today;
      o.what = "videos " + std::to_string(watched) + ", today's count " + std::to_string(today);
      break;
    }
    case Act::kWaitingChests: {
      const int inBag = ChestsIn(nlohmann::json::parse(StoredText(data + "/save.db", "save", "listInventory").value_or("[]")));
      const std::optional<std::string> loot = StoredPref(data, "待入背包物品");
      const int waiting = loot ? ChestsIn(nlohmann::json::parse(*loot, nullptr, false)) : 0;
      // Before the first save holds them, the chests were only ever in memory.
      o.paidTwice = inBag + waiting > kChestsWon;
      o.lost = inBag + waiting > 0 && inBag + waiting < kChestsWon;
      o.what = std::to_string(inBag) + " chests in the bag, " + std::to_string(waiting) + " waiting";
      break;
    }
  }
  return o;
}

// Runs the act in a child; returns the number of save-log writes it made when it was not killed.
std::optional<int> RunAct(const std::string& data, Act act, int killAt) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  std::fflush(stdout);  // or each child writes the parent's unwritten lines again
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    DoAct(data, act, killAt, fds[1]);
  }
  close(fds[1]);
  int writes = 0;
  const bool reported = read(fds[0], &writes, sizeof writes) == sizeof writes;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the act failed";
  }
  return reported ? std::optional<int>(writes) : std::nullopt;
}

TEST(KillTest, AKillAfterAnyWriteOfTheSaveNeitherLosesNorPaysTwice) {
  TempDir dir;
  const std::string base = dir.File("base");
  PrepareSave(base);
  const struct {
    Act act;
    const char* name;
  } acts[] = {{Act::kGiftCode, "gift code"}, {Act::kVideo, "video"}, {Act::kWaitingChests, "waiting chests"}};
  for (const auto& a : acts) {
    SCOPED_TRACE(a.name);
    const std::string counting = dir.File(std::string("count-") + a.name);
    std::filesystem::copy(base, counting);
    std::optional<int> writes = RunAct(counting, a.act, 0);
    ASSERT_TRUE(writes && *writes > 0) << "the act wrote nothing to the save";
    int lost = 0, paidTwice = 0;
    for (int n = 1; n <= *writes; ++n) {
      const std::string data = dir.File(std::string(a.name) + "-" + std::to_string(n));
      std::filesystem::copy(base, data);
      RunAct(data, a.act, n);
      const Outcome o = Judge(a.act, data);
      lost += o.lost;
      paidTwice += o.paidTwice;
      EXPECT_FALSE(o.lost || o.paidTwice) << "killed after write " << n << " of " << *writes << ": " << o.what;
      std::filesystem::remove_all(data);
    }
    std::printf("%s: %d kills, %d lost, %d paid twice\n", a.name, *writes, lost, paidTwice);
  }
}

}  // namespace
