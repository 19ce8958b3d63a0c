// A game that keeps a cloud copy, killed (SIGKILL: no quit save, no last send) at random
// moments and just after the service kept a copy: every copy the service acknowledged is
// still there and reads, and the local save is whole and never older than the cloud's.
// The game runs in a forked child against the real legions-server on loopback; it tells the
// parent each version the service has kept.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "app/GameApp.h"
#include "platform/core/World.h"
#include "platform/services/AccountClient.h"
#include "platform/services/AccountProtocol.h"
#include "platform/services/CloudSync.h"
#include "platform/store/SaveStore.h"
#include "state/CloudRestore.h"
#include "state/DataManager.h"
#include "support/AccountServer.h"
#include "support/ConfigFile.h"

namespace {

using accounttest::AccountServer;
using accounttest::WaitFor;

AccountSettings Direct(int port, const std::string& tokenFile) {
  AccountSettings s;
  s.host = "127.0.0.1";
  s.port = port;
  s.clientId = "legions";
  s.tokenFile = tokenFile;
  return s;
}


[[noreturn]] void PlayUntilKilled(const std::string& config, const std::string& dataDir, int reportFd) {
  GameOptions o;
  o.headless = true;
  o.dataDir = dataDir;
  o.configPath = config;
  o.seed = 1;
  o.firstScene = "GameMain";
  GameApp app(std::move(o));
  if (!app.Start()) _exit(3);
  CloudSync* sync = app.world().Service<CloudSync>();
  if (!sync) _exit(4);
  // What the start screen and the settings do: the player opted in, the cloud was looked at.
  sync->SetOptedIn(true);
  sync->SetReady(true);
  std::int64_t told = sync->LastKept();
  auto next = std::chrono::steady_clock::now();
  for (int money = 1;; ++money) {
    if (DataManager::Instance) DataManager::Instance->Player().money = money;
    app.Step(app.FixedStep());
    if (const std::int64_t kept = sync->LastKept(); kept != told) {
      told = kept;
      if (write(reportFd, &kept, sizeof kept) != sizeof kept) _exit(6);
    }
    next += std::chrono::milliseconds(16);
    std::this_thread::sleep_until(next);
  }
}

std::int64_t LocalVersion(SaveStore& store) {
  const std::string text = store.Get(DataManager::kVersionKey).value_or("0");
  std::int64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

TEST(CloudKillTest, NoKeptCopyAndNoLocalSaveIsLostToAKill) {
  TempDir temp{"legions-cloud-kill"};
  AccountServer server(temp.File("server"), "");
  const std::string data = temp.File("data");
  std::filesystem::create_directories(data);
  {
    // Signed in as the game would be: the token in the game's own file.
    AccountClient client(Direct(server.port(), data + "/account.token"));
    ASSERT_TRUE(accounttest::Answer(client, [&](auto cb) {
                  client.Register("zhugeliang", "wolong-gang", "1981-04-01", cb);
                }).ok());
  }
  const std::string config = ConfigWith(temp, {{"account.host", "\"127.0.0.1\""},
                                               {"account.port", std::to_string(server.port())},
                                               {"account.cloud_interval_seconds", "1"}});
  std::mt19937 rng(20261225);
  std::uniform_int_distribution<int> delayMs(300, 2500);
  std::int64_t everKept = 0;
  for (int round = 0; round < 6; ++round) {
    // Even rounds: at a random moment; odd ones: just after the service kept a copy.
    const bool afterAKeep = round % 2 == 1;
    const int delay = delayMs(rng);
    SCOPED_TRACE(afterAKeep ? "killed just after a copy was kept" : "killed " + std::to_string(delay) + " ms after start");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      PlayUntilKilled(config, data, fds[1]);
    }
    close(fds[1]);
    std::int64_t kept = 0;
    if (afterAKeep) {
      pollfd p{fds[0], POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, 15000), 1) << "no copy kept within 15 s";
      ASSERT_EQ(read(fds[0], &kept, sizeof kept), static_cast<ssize_t>(sizeof kept));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself with " << WEXITSTATUS(status);
    for (std::int64_t v; read(fds[0], &v, sizeof v) == sizeof v;) kept = v;
    close(fds[0]);
    everKept = std::max(everKept, kept);

    AccountClient client(Direct(server.port(), data + "/account.token"));
    const AccountResult newest = accounttest::Answer(client, [&](auto cb) { client.GetCloudSave(false, cb); });
    auto save = SaveStore::Open(data + "/save.db");
    if (everKept == 0) {
      EXPECT_TRUE(newest.ok() || newest.code == account::kNoCloudSave) << newest.message;
      continue;
    }
    ASSERT_TRUE(newest.ok() && newest.copy) << newest.message;
    EXPECT_GE(newest.copy->version, everKept) << "a copy the service acknowledged is gone";
    std::string why;
    std::optional<SaveSnapshot> copy = SaveCopyFromCloud(*newest.copy, why);
    ASSERT_TRUE(copy) << why;
    EXPECT_TRUE(cloud::CopyReads(*copy, why)) << why;
    // The game sends only what its file holds: the local save is never behind the cloud.
    EXPECT_GE(LocalVersion(*save), newest.copy->version);
    SaveSnapshot local;
    for (const std::string& key : DataManager::SaveKeys())
      if (auto text = save->Get(key)) local.lists.emplace_back(key, *text);
    EXPECT_TRUE(cloud::CopyReads(local, why)) << why;
  }
  EXPECT_GT(everKept, 0) << "no copy was ever kept";
}

}  // namespace
