// The tower scripts end to end: a new game to a won floor and the next one, then a restart
// on the same data.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/Harness.h"

namespace {

std::string ReadScript(const std::string& name) {
  std::ifstream in(std::string(LEGIONS_TEST_DIR) + "/e2e/" + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TowerScript, NewGameWinsFloorOneThenRestart) {
  GameHarness h;
  ScriptResult first = h.run(ReadScript("tower.script"));
  ASSERT_TRUE(first.ok) << first.message;
  h.restart();
  ScriptResult second = h.run(ReadScript("tower-after-restart.script"));
  EXPECT_TRUE(second.ok) << second.message;
}

}  // namespace
