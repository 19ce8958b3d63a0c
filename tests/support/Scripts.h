// The automation scripts kept beside the end-to-end tests (tests/e2e/*.script).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/Harness.h"

// The text of tests/e2e/NAME.
inline std::string ReadScript(const std::string& name) {
  std::ifstream in(std::string(LEGIONS_TEST_DIR) + "/e2e/" + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A new game runs script FIRST; the game restarts on the same data and runs AFTER_RESTART.
// Both must pass; the second does not run when the first fails.
inline void RunScriptPair(const std::string& first, const std::string& afterRestart) {
  GameHarness h;
  ScriptResult one = h.run(ReadScript(first));
  ASSERT_TRUE(one.ok) << one.message;
  h.restart();
  ScriptResult two = h.run(ReadScript(afterRestart));
  EXPECT_TRUE(two.ok) << two.message;
}
