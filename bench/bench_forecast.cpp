// The tower page's win forecast: 16 fights of a floor with the full formation (five
// level-100 generals with their legions against a hundred enemies) on worker threads (all
// cores but one), timed from the start to the first finished fight and to all sixteen, for
// floors 1 to 100. The reference beside it is one of the same fights on the calling thread
// alone; fights_per_s is the sweep's throughput on the same workers.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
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

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the fights gave, summaries and statistics in seed order, folded into the label: a change
// to the step that alters any outcome shows there.
std::string Fingerprint(const std::vector<FloorOutcome>& outcomes) {
  std::uint64_t h = 1469598103934665603ull;
  for (const FloorOutcome& o : outcomes)
    for (unsigned char c : SummaryLine(o) + StatsJson(o.stats)) {
      h ^= c;
      h *= 1099511628211ull;
    }
  char text[32];
  std::snprintf(text, sizeof text, "outcomes=%016llx", static_cast<unsigned long long>(h));
  return text;
}

void BM_Forecast(benchmark::State& state) {
  const int floor = static_cast<int>(state.range(0));
  DataManager dm;
  const BattleRecords base = FullFormation(dm, floor);
  double first = 0, all = 0, alone = 0, median = 0;
  int won = 0;
  std::uint64_t seed = 1;
  std::string fingerprint;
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
    std::vector<FloorOutcome> inOrder;
    for (int i = 0; i < workers.Count(); ++i)
      if (auto r = workers.Take(i)) inOrder.push_back(r->outcome);
    fingerprint = Fingerprint(inOrder);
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
  state.SetLabel(fingerprint);
}

// One fight of the forecast on the calling thread, for profiling the step: its cost per step
// of game time, and the same fingerprint as above for its one seed.
void BM_OneFight(benchmark::State& state) {
  const int floor = static_cast<int>(state.range(0));
  DataManager dm;
  const BattleRecords base = FullFormation(dm, floor);
  double steps = 0, wall = 0, cpu = 0;
  FloorOutcome o;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = ThreadSeconds();
    o = FightAlone(Snapshot(base), 1);
    cpu += ThreadSeconds() - c0;
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    steps += o.seconds / kFightStep;
  }
  state.counters["step_ms"] = steps > 0 ? wall * 1000.0 / steps : 0;
  // The thread's own processor time: on a busy machine closer to the step's cost than the wall.
  state.counters["step_cpu_ms"] = steps > 0 ? cpu * 1000.0 / steps : 0;
  state.counters["game_s"] = o.seconds;
  state.SetLabel(Fingerprint({o}));
}

BENCHMARK(BM_Forecast)->Arg(1)->Arg(25)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_OneFight)->Arg(75)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
