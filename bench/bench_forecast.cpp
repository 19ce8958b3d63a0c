// The tower page's win forecast: 16 fights of a floor with the full formation (five
// level-100 generals with their legions against a hundred enemies) on worker threads (all
// cores but one), timed from the start to the first finished fight and to all sixteen, for
// floors 1 to 100. The reference beside it is one of the same fights on the calling thread
// alone; fights_per_s is the sweep's throughput on the same workers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "battle/BattleWorkers.h"
#include "battle/TrialArmy.h"
#include "battle/扫荡Ctl.h"
#include "state/Catalogue.h"
#include "state/Content.h"
#include "state/DataManager.h"

namespace {

using Clock = std::chrono::steady_clock;

const Content& ShippedContent() {
  static const Content content = [] {
    std::vector<std::string> problems;
    Content c = Content::Load(std::string(LEGIONS_SOURCE_DIR) + "/config/content.toml", problems);
    if (!problems.empty()) throw std::runtime_error(problems.front());
    return c;
  }();
  return content;
}

BattleRecords FullFormation(DataManager& dm, int floor) {
  dm.content = &ShippedContent();
  BuildCatalogue(dm, nullptr, *dm.content);
  dm.listPlayer->push_back(std::make_shared<DataPlayer>());
  DeployTrialArmy(dm, {5, 100, true});
  dm.Player().moTa最高层 = floor;
  HandOverFloor(dm, floor);
  return HandOverOf(dm);
}

void BM_Forecast(benchmark::State& state) {
  const int floor = static_cast<int>(state.range(0));
  DataManager dm;
  const BattleRecords base = FullFormation(dm, floor);
  double first = 0, all = 0, alone = 0, median = 0;
  int won = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    std::vector<FightOrder> orders;
    for (int i = 0; i < 扫荡Ctl::kForecastFights; ++i) orders.push_back({Snapshot(base), seed++});
    const auto t0 = Clock::now();
    BattleWorkers workers(std::move(orders), BattleWorkers::DefaultThreads());
    bool seenFirst = false;
    while (!workers.Done()) {
      if (!seenFirst && workers.Finished() > 0) {
        first += std::chrono::duration<double>(Clock::now() - t0).count();
        seenFirst = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!seenFirst) first += std::chrono::duration<double>(Clock::now() - t0).count();
    all += std::chrono::duration<double>(Clock::now() - t0).count();
    const Forecast f = Summarise(workers.Outcomes());
    won = f.won;
    median = f.medianSeconds;
    const auto t1 = Clock::now();
    FightAlone(Snapshot(base), seed);
    alone += std::chrono::duration<double>(Clock::now() - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_s"] = first / n;
  state.counters["all16_s"] = all / n;
  state.counters["one_fight_alone_s"] = alone / n;
  state.counters["all16_over_one"] = alone > 0 ? all / alone : 0;
  state.counters["fights_per_s"] = all > 0 ? 扫荡Ctl::kForecastFights * n / all : 0;
  state.counters["won_of_16"] = won;
  state.counters["median_game_s"] = median;
  state.counters["threads"] = BattleWorkers::DefaultThreads();
}

BENCHMARK(BM_Forecast)->Arg(1)->Arg(25)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
