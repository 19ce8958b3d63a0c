// A headless game for tests: a fresh data dir, the test configuration (developer keys on),
// a fixed seed, and the automation driver's commands as calls. The harness drives the game
// through the same code as scripts do, so a test and a script see the same thing.
//
//   GameHarness h;                       // the game's screens, first scene "Start"
//   ASSERT_TRUE(h.type("开始Panel.inputName", "曹操"));
//   ASSERT_TRUE(h.press("开始Panel.btBegin"));
//   EXPECT_EQ(h.text("TopInfo.textName"), "曹操");
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/GameApp.h"
#include "app/Script.h"
#include "support/TempDir.h"

struct HarnessOptions {
  // Registers scenes of the test's own instead of the game's screens.
  std::function<void(GameApp&)> registerScenes{};
  std::string firstScene = "Start";
  std::uint64_t seed = 20240601;
  std::string dataDir{};   // empty: a fresh folder of the harness's own
  std::string configPath{};  // empty: tests/support/test-config.toml
};

class GameHarness {
 public:
  explicit GameHarness(HarnessOptions options = {});
  ~GameHarness();
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  GameApp& app() { return *app_; }
  World& world() { return app_->world(); }
  const Targets& targets() const { return runner_->targets(); }
  const std::string& dataDir() const { return dataDir_; }

  // The driver's commands; each fails with the driver's message.
  testing::AssertionResult press(const std::string& target);
  testing::AssertionResult type(const std::string& target, const std::string& text);
  testing::AssertionResult toggle(const std::string& target, bool on);
  testing::AssertionResult key(char letter);
  testing::AssertionResult slide(const std::string& target, float value);
  void frames(int n);
  void seconds(double s);

  // TARGET.text / TARGET.visible ("X" or "X.text" both work); any REF as plain text.
  // A reference that does not resolve adds a test failure and reads as "" / false.
  std::string text(const std::string& target);
  bool visible(const std::string& target);
  std::string value(const std::string& ref);

  // Runs a script given as text (FILE shows as "script"); what it prints goes to printed().
  ScriptResult run(const std::string& scriptText);
  std::string printed() const { return out_.str(); }

  // The player closes the game (the quit save runs) and starts it again on the same data.
  void restart();
  // The same data folder again, with another config.
  void restartWithConfig(const std::string& configPath);

 private:
  void Launch();
  testing::AssertionResult Line(const std::string& line);

  HarnessOptions options_;
  std::unique_ptr<TempDir> temp_;
  std::string dataDir_;
  std::ostringstream out_;
  std::unique_ptr<GameApp> app_;
  std::unique_ptr<ScriptRunner> runner_;
};
