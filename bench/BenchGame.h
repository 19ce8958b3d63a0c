// What the benchmarks that run the whole game share: a headless game on the main screen,
// with the tests' configuration (it names no leaderboard server, so no benchmark spends its
// frames trying to reach one), a fixed seed and a fresh data folder of its own.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/GameApp.h"

inline GameOptions MainScreenBenchOptions(const std::string& tag) {
  auto dir = std::filesystem::temp_directory_path() / ("legions-bench-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  GameOptions o;
  o.headless = true;
  o.dataDir = dir.string();
  o.configPath = std::string(LEGIONS_SOURCE_DIR) + "/tests/support/test-config.toml";
  o.seed = 1;
  o.firstScene = "GameMain";
  return o;
}
