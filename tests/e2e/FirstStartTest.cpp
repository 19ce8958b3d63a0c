// The program as a player starts it: a first start through to the main screen, then a
// second start of the same program on the same data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/TempDir.h"

namespace {

struct GameRun {
  int exitCode;
  std::string output;
};

GameRun RunGame(const std::string& dataDir, const std::string& script) {
  const std::string command = std::string(LEGIONS_BINARY_DIR) + "/legions --headless --seed 7 --data-dir '" +
                              dataDir + "' --config '" + LEGIONS_TEST_DIR + "/support/test-config.toml' --script '" +
                              LEGIONS_TEST_DIR + "/e2e/" + script + "' 2>&1";
  GameRun r{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(FirstStart, ReachesTheMainScreenAndComesBackAfterARestart) {
  TempDir dir("legions-first-start");
  const std::string data = dir.File("data");
  GameRun first = RunGame(data, "first-start.script");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  GameRun second = RunGame(data, "first-start-again.script");
  EXPECT_EQ(second.exitCode, 0) << second.output;
}

}  // namespace
