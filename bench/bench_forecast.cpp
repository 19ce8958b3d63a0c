// The tower page's win forecast: 16 fights of a floor with the full formation (five
// level-100 generals with their legions against a hundred enemies) on worker threads (all
// cores but one), timed from the start to the first finished fight and to all sixteen, for
// floors 1 to 100. The reference beside it is one of the same fights on the calling thread
// alone; fights_per_s is the sweep's throughput on the same workers. BM_OneFight,
// BM_LaterSteps and BM_Beside take one floor-100 fight apart: its cost per step, the same
// after the first minute with what each step allocates, and its processor time alone against
// beside a copy of itself on every other worker.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "battle/BattleScreen.h"
#include "battle/BattleWorkers.h"
#include "battle/TrialArmy.h"
#include "battle/扫荡Ctl.h"
#include "platform/core/World.h"
#include "state/Catalogue.h"
#include "state/Content.h"
#include "state/DataManager.h"

namespace {

// Every allocation of the process is counted, so a fight can report what its steps allocate:
// beside 13 other fights each one is a trip to a heap they share.
std::atomic<std::uint64_t> gAllocations{0};

}  // namespace

// The replacements below pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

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

// The same fight's steps after its first minute, when the walk to the front is over and most
// units stand and fight: their cost in thread time and what each allocates.
void BM_LaterSteps(benchmark::State& state) {
  DataManager dm;
  const BattleRecords base = FullFormation(dm, static_cast<int>(state.range(0)));
  double steps = 0, cpu = 0, allocations = 0;
  FloorOutcome o;
  for (auto _ : state) {
    World world;
    auto battle = std::make_unique<BattleContext>(Snapshot(base), 1);
    world.RegisterScene("BattleField", [&battle](World& w) { BuildBattleField(w, std::move(battle)); });
    world.LoadScene("BattleField");
    FightFloor(world, kFightStep, 60.0);
    const std::uint64_t a0 = gAllocations.load();
    const double c0 = ThreadSeconds();
    o = FightFloor(world, kFightStep, kFightCapSeconds - 60.0);
    cpu += ThreadSeconds() - c0;
    allocations += static_cast<double>(gAllocations.load() - a0);
    steps += o.seconds / kFightStep;
    world.Shutdown();
  }
  state.counters["step_cpu_ms"] = steps > 0 ? cpu * 1000.0 / steps : 0;
  state.counters["allocs_per_step"] = steps > 0 ? allocations / steps : 0;
  state.counters["game_s"] = o.seconds;
  state.SetLabel(Fingerprint({o}));
}

// The same fight alone and beside copies of itself on every worker, in processor time of its
// own thread: a fight that costs more among others than alone shares something it should not.
void BM_Beside(benchmark::State& state) {
  const int floor = static_cast<int>(state.range(0));
  DataManager dm;
  const BattleRecords base = FullFormation(dm, floor);
  const int n = BattleWorkers::DefaultThreads();
  double alone = 0, beside = 0, besideWall = 0, aloneWall = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = ThreadSeconds();
    FightAlone(Snapshot(base), 1);
    alone += ThreadSeconds() - c0;
    aloneWall += std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<BattleRecords> copies;
    for (int i = 0; i < n; ++i) copies.push_back(Snapshot(base));
    std::vector<double> cpu(n), wall(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        const auto w0 = Clock::now();
        const double t = ThreadSeconds();
        FightAlone(std::move(copies[i]), 1);
        cpu[i] = ThreadSeconds() - t;
        wall[i] = std::chrono::duration<double>(Clock::now() - w0).count();
      });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < n; ++i) {
      beside += cpu[i] / n;
      besideWall += wall[i] / n;
    }
  }
  const double k = static_cast<double>(state.iterations());
  state.counters["alone_cpu_s"] = alone / k;
  state.counters["beside_cpu_s"] = beside / k;
  state.counters["beside_over_alone_cpu"] = alone > 0 ? beside / alone : 0;
  state.counters["alone_wall_s"] = aloneWall / k;
  state.counters["beside_wall_s"] = besideWall / k;
  state.counters["threads"] = n;
}

BENCHMARK(BM_Forecast)->Arg(1)->Arg(25)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_OneFight)->Arg(75)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LaterSteps)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Beside)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
