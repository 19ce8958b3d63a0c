// The bag scripts end to end: chests opened, filtered, a bow worn and enhanced, then a restart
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

TEST(InventoryScript, ChestsToAnEnhancedBowThenRestart) {
  GameHarness h;
  ScriptResult first = h.run(ReadScript("inventory.script"));
  ASSERT_TRUE(first.ok) << first.message;
  h.restart();
  ScriptResult second = h.run(ReadScript("inventory-after-restart.script"));
  EXPECT_TRUE(second.ok) << second.message;
}

}  // namespace
