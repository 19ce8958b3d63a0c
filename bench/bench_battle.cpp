// The tower battle's logic step: the full floor of five level-100 generals with twenty
// soldiers each against a hundred enemies, stepped at the fixed 1/60 s from set-up to the
// last death, with every spawn it makes (floating numbers, arrows, skill effects, deaths).
// Each iteration fights one whole floor; the counters give the mean and 99th percentile of
// a single step and how much faster than real time the floor ran. A second benchmark adds
// the interface layout pass a window would draw from.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "BenchGame.h"
#include "app/GameApp.h"
#include "battle/BattleRun.h"
#include "battle/FightManager.h"
#include "battle/TrialArmy.h"
#include "platform/core/Random.h"
#include "platform/ui/UiSystem.h"
#include "state/DataManager.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

void FightFloors(benchmark::State& state, bool layout) {
  GameOptions o = MainScreenBenchOptions("battle");
  GameApp app(o);
  if (!app.Start()) {
    state.SkipWithError("the game did not start");
    return;
  }
  DataManager& dm = *DataManager::Instance;
  DeployTrialArmy(dm, {5, 100, true});
  dm.Player().moTa最高层 = 1;
  std::vector<double> steps;
  double gameSeconds = 0, wallSeconds = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    Random::Seed(seed++);
    HandOverFloor(dm, 1);
    app.world().LoadScene("BattleField");
    app.Step(kStep);
    state.ResumeTiming();
    FightManager& fm = *FightManager::Instance;
    int n = 0;
    // The floor is over when a side is wiped out; 3 minutes of game time bound a stalemate.
    while (!fm.list我军.empty() && !fm.list敌军.empty() && n < 60 * 180) {
      const auto t0 = std::chrono::steady_clock::now();
      app.Step(kStep);
      if (layout) app.ui().Layout();
      const auto t1 = std::chrono::steady_clock::now();
      const double s = std::chrono::duration<double>(t1 - t0).count();
      steps.push_back(s);
      wallSeconds += s;
      ++n;
    }
    gameSeconds += n * kStep;
  }
  std::sort(steps.begin(), steps.end());
  const double mean = wallSeconds / std::max<std::size_t>(1, steps.size());
  const double p99 = steps.empty() ? 0 : steps[std::min(steps.size() - 1, steps.size() * 99 / 100)];
  state.counters["step_mean_ms"] = mean * 1e3;
  state.counters["step_p99_ms"] = p99 * 1e3;
  state.counters["step_max_ms"] = steps.empty() ? 0 : steps.back() * 1e3;
  state.counters["x_realtime"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
  state.counters["floor_game_s"] = gameSeconds / std::max<benchmark::IterationCount>(1, state.iterations());
  app.Quit();
  std::filesystem::remove_all(o.dataDir);
}

void BM_BattleFloorLogic(benchmark::State& state) { FightFloors(state, false); }
void BM_BattleFloorWithLayout(benchmark::State& state) { FightFloors(state, true); }
// Many seeds of the full floor and of small ones (one general alone; two with their legions):
// every one must be decided; the counters give the longest fight in game seconds.
void BM_BattlesEndOverManySeeds(benchmark::State& state) {
  GameOptions o = MainScreenBenchOptions("battle-seeds");
  GameApp app(o);
  if (!app.Start()) {
    state.SkipWithError("the game did not start");
    return;
  }
  DataManager& dm = *DataManager::Instance;
  struct Case {
    TrialArmy army;
    int floor;
  };
  const Case cases[] = {{{5, 100, true}, 1}, {{1, 1, false}, 1}, {{2, 10, true}, 5}, {{3, 30, true}, 20}};
  int fights = 0, undecided = 0;
  double longest = 0;
  for (auto _ : state) {
    for (const Case& c : cases) {
      for (std::uint64_t seed = 1; seed <= static_cast<std::uint64_t>(state.range(0)); ++seed) {
        DeployTrialArmy(dm, c.army);
        dm.Player().moTa最高层 = c.floor;
        Random::Seed(seed);
        HandOverFloor(dm, c.floor);
        app.world().LoadScene("BattleField");
        const FloorOutcome out = FightFloor(app.world(), kStep, 600.0);
        ++fights;
        undecided += !out.decided;
        longest = std::max(longest, out.seconds);
      }
    }
  }
  state.counters["fights"] = fights;
  state.counters["undecided"] = undecided;
  state.counters["longest_game_s"] = longest;
  app.Quit();
  std::filesystem::remove_all(o.dataDir);
}

BENCHMARK(BM_BattleFloorLogic)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BattleFloorWithLayout)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BattlesEndOverManySeeds)->Arg(25)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
