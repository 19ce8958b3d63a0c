// `legions --fight-floor N` on a saved formation: one summary line, the same for the same
// seed and save, and the rewards saved afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "battle/TrialArmy.h"
#include "state/DataManager.h"
#include "support/Harness.h"
#include "support/TempDir.h"

namespace {

const std::string kProgram = std::string(LEGIONS_BINARY_DIR) + "/legions";
const std::string kTestConfig = std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml";

// Runs the program and returns what it printed on stdout (its log goes to stderr).
std::string RunProgram(const std::string& args, int* code) {
  std::string out;
  FILE* p = ::popen((kProgram + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = ::pclose(p);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(FightFloorProgram, OneLineTheSameForTheSameSeedAndSave) {
  TempDir temp("legions-fight");
  const std::string saved = temp.File("saved");
  {
    GameHarness h{HarnessOptions{.firstScene = "GameMain"}};
    DeployTrialArmy(*DataManager::Instance, {2, 10, true});
    h.restart();  // the quit save writes the formation
    ASSERT_EQ(DataManager::Instance->listTeam->size(), 2u);
    h.app().Quit();  // files closed before they are copied
    std::filesystem::copy(h.dataDir(), saved, std::filesystem::copy_options::recursive);
  }
  std::string lines[2];
  for (int run = 0; run < 2; ++run) {
    const std::string dir = temp.File("run" + std::to_string(run));
    std::filesystem::copy(saved, dir, std::filesystem::copy_options::recursive);
    int code = -1;
    lines[run] = RunProgram("--fight-floor 1 --seed 9 --config " + kTestConfig + " --data-dir " + dir, &code);
    EXPECT_EQ(code, 0) << lines[run];
  }
  EXPECT_EQ(lines[0].rfind("winner=我军 seconds=", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" kills=40/"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\n'), 1);
}

TEST(FightFloorProgram, RefusesAFloorBelowOne) {
  int code = -1;
  RunProgram("--fight-floor 0", &code);
  EXPECT_EQ(code, 2);
}

// As the tower page does: nobody on the formation is no fight, not a victory.
TEST(FightFloorProgram, RefusesAnEmptyFormation) {
  TempDir temp("legions-fight-empty");
  int code = -1;
  const std::string out =
      RunProgram("--fight-floor 1 --seed 9 --config " + kTestConfig + " --data-dir " + temp.File("data"), &code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(out, "");
}

}  // namespace
