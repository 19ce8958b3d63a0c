// A sweep in the real program, killed with SIGKILL while it runs: every fight it reported paid
// is in the save, no fight is paid twice, and nothing is paid again after the restart.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "battle/TrialArmy.h"
#include "state/DataManager.h"
#include "support/Harness.h"
#include "support/TempDir.h"

namespace {

const std::string kProgram = std::string(LEGIONS_BINARY_DIR) + "/legions";
const std::string kTestConfig = std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml";

// The program's money in the save, read by the program itself.
int SavedMoney(TempDir& temp, const std::string& dir) {
  const std::string script = temp.File("print.script");
  std::ofstream(script) << "print state.listPlayer[0].money\n";
  const std::string cmd = kProgram + " --headless --config " + kTestConfig + " --data-dir " + dir + " --script " + script +
                          " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) ::pclose(p);
  const auto eq = out.find("= ");
  return eq == std::string::npos ? -1 : std::stoi(out.substr(eq + 2));
}

TEST(SweepKillProgram, AKilledSweepKeepsWhatItPaidAndPaysNothingTwice) {
  TempDir temp("legions-sweep-kill");
  const std::string dir = temp.File("data");
  int start = 0;
  {
    GameHarness h{HarnessOptions{.firstScene = "GameMain"}};
    ASSERT_TRUE(h.press("新手Panel.btSure"));
    DeployTrialArmy(*DataManager::Instance, {2, 10, true});
    DataManager::Instance->Player().moTa最高层 = 2;
    h.restart();  // the quit save writes the formation
    start = DataManager::Instance->Player().money;
    h.app().Quit();
    std::filesystem::copy(h.dataDir(), dir, std::filesystem::copy_options::recursive);
  }
  // Floor 1, ten fights: each won fight pays 1 silver for each of its 40 enemies.
  const std::string script = temp.File("sweep.script");
  std::ofstream(script) << "scene GameMain\n"
                           "toggle BottomCtl.listToggle[0] on\n"
                           "type 扫荡Ctl.input层数 1\n"
                           "press 扫荡Ctl.bt10次\n"
                           "press 扫荡Ctl.bt扫荡\n"
                           "wait 120\n";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], 1);  // the log goes to standard output
    ::close(out[0]);
    ::execl(kProgram.c_str(), kProgram.c_str(), "--headless", "--config", kTestConfig.c_str(), "--data-dir", dir.c_str(),
            "--script", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* log = ::fdopen(out[0], "r");
  int reported = 0;
  char line[1024];
  std::string seen;
  while (std::fgets(line, sizeof line, log)) {
    const std::string l = line;
    seen += l;
    if (l.find("场已发放") != std::string::npos) ++reported;
    if (reported == 3) break;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::fclose(log);
  ASSERT_EQ(reported, 3) << "the sweep reported its paid fights:\n" << seen;
  ASSERT_TRUE(WIFSIGNALED(status));

  const int paid = SavedMoney(temp, dir) - start;
  EXPECT_EQ(paid % 40, 0) << "whole fights only: " << paid;
  EXPECT_GE(paid, 3 * 40) << "what was reported paid is in the save";
  EXPECT_LE(paid, 10 * 40);
  EXPECT_EQ(SavedMoney(temp, dir) - start, paid) << "a restart pays nothing again";
}

}  // namespace
