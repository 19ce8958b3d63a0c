// The tower battle's logic step: five generals with their legions against the floor's
// enemies, stepped at the fixed 1/60 s from set-up to the last death, with every spawn it
// makes (floating numbers, arrows, skill effects, deaths). Each iteration fights one whole
// floor; the counters give the mean and 99th percentile of a single step and how much
// faster than real time the floor ran.
//
// The reference, in the same run: a bare crowd of the library's own (no game, no obstacles)
// on a copy of the same arena, holding the agents the battle's crowd holds at set-up (the
// same places, radius and speed), each walking to the nearest agent of the other side,
// picked anew every half second as the units do. Each battle step is followed by one step of
// it; crowd_mean_ms is its mean and x_crowd the battle's mean over it (x_crowd_first_floor for
// the first floor alone, which takes no tile build kept from an earlier fight of the run).
// tiles_per_step counts the tiles rebuilt for cuts and fills, tiles_reused the share of them
// that took a build of the same cells made before.
//
// The argument is the number of units: 205 is the full floor of five level-100 generals with
// twenty soldiers each against a hundred enemies; larger battles raise the generals' level
// (more soldiers) and add undeployed generals to the roster (more enemies), half a side each.
// A second benchmark adds the interface layout pass a window would draw from.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "app/GameApp.h"
#include "battle/BattleRun.h"
#include "battle/FightManager.h"
#include "battle/TargetRules.h"
#include "battle/TrialArmy.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/nav/NavWorld.h"
#include "platform/ui/UiSystem.h"
#include "roster/RecruitRules.h"
#include "state/DataManager.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A battle of about `units` units: (level / 10 + 11) x 5 allies, 20 enemies a roster entry.
void DeployArmyOf(DataManager& dm, int units) {
  const int perSide = units / 2;
  const int level = std::max(100, (perSide / 5 - 11) * 10);
  DeployTrialArmy(dm, {5, level, true});
  for (int i = 5; i < std::max(5, perSide / 20); ++i) dm.listTeam->push_back(NewGeneral("预备" + std::to_string(i)));
}

// The bare crowd of the reference: the battle's walking agents at set-up, on an arena of
// their own, with the battle's crowd settings.
class BareCrowd {
 public:
  BareCrowd(const NavWorld& battleNav, const FightManager& fm) {
    world_.RegisterScene("Arena", [&battleNav](World& w) { NavWorld::Install(w, battleNav.Arena(), battleNav.Settings()); });
    world_.LoadScene("Arena");
    const NavSettings& s = battleNav.Settings();
    crowd_ = dtAllocCrowd();
    // The crowd only reads the mesh; its init takes it as mutable all the same.
    crowd_->init(s.maxAgents, s.maxAgentRadius, const_cast<dtNavMesh*>(&world_.Service<NavWorld>()->Mesh()));
    dtObstacleAvoidanceParams oa = *crowd_->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 5;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = 1;
    crowd_->setObstacleAvoidanceParams(0, &oa);
    query_ = crowd_->getNavMeshQuery();
    auto add = [&](const UnitList& list, int side) {
      for (const UnitRef& u : list) {
        if (!u || static_cast<int>(agents_.size()) >= s.maxAgents) continue;
        const glm::vec3 p = u.Get()->Position();
        dtCrowdAgentParams ap{};
        ap.radius = 0.45f;
        ap.height = 2.0f;
        ap.maxAcceleration = 12.0f;
        ap.maxSpeed = 3.5f;
        ap.collisionQueryRange = ap.radius * 5.0f;
        ap.pathOptimizationRange = ap.radius * 30.0f;
        ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_SEPARATION | DT_CROWD_OBSTACLE_AVOIDANCE;
        ap.separationWeight = 2.0f;
        float pt[3];
        dtPolyRef ref = 0;
        const float at[3] = {p.x, 0.0f, p.z}, ext[3] = {2.0f, 2.0f, 2.0f};
        query_->findNearestPoly(at, ext, crowd_->getFilter(0), &ref, pt);
        if (!ref) continue;
        const int idx = crowd_->addAgent(pt, &ap);
        if (idx >= 0) agents_.push_back({idx, side});
      }
    };
    add(fm.list我军, 0);
    add(fm.list敌军, 1);
  }
  ~BareCrowd() {
    dtFreeCrowd(crowd_);
    world_.Shutdown();
  }

  // One step; the time of the crowd's own update alone.
  double Step() {
    if (frame_++ % 30 == 0) Retarget();
    const auto t0 = std::chrono::steady_clock::now();
    crowd_->update(kStep, nullptr);
    return Seconds(t0);
  }

 private:
  struct Agent {
    int index, side;
  };
  glm::vec3 At(const Agent& a) const {
    const float* p = crowd_->getAgent(a.index)->npos;
    return {p[0], p[1], p[2]};
  }
  void Retarget() {
    for (const Agent& a : agents_) {
      const glm::vec3 self = At(a);
      const int i = NearestIndex(
          self, agents_.size(), [&](std::size_t k) { return agents_[k].side != a.side; },
          [&](std::size_t k) { return At(agents_[k]); });
      if (i < 0) continue;
      const dtCrowdAgent* target = crowd_->getAgent(agents_[static_cast<std::size_t>(i)].index);
      crowd_->requestMoveTarget(a.index, target->corridor.getFirstPoly(), target->npos);
    }
  }

  World world_;
  dtCrowd* crowd_ = nullptr;
  const dtNavMeshQuery* query_ = nullptr;
  std::vector<Agent> agents_;
  long frame_ = 0;
};

double P99(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

void FightFloors(benchmark::State& state, bool layout) {
  const int units = static_cast<int>(state.range(0));
  GameOptions o = MainScreenBenchOptions("battle");
  GameApp app(o);
  if (!app.Start()) {
    state.SkipWithError("the game did not start");
    return;
  }
  DataManager& dm = *DataManager::Instance;
  DeployArmyOf(dm, units);
  dm.Player().moTa最高层 = 1;
  std::vector<double> steps, crowdSteps;
  double gameSeconds = 0, wallSeconds = 0, crowdSeconds = 0, spawned = 0, tilesBuilt = 0, tilesReused = 0;
  // The first floor of the run meets no tile layout kept from an earlier fight.
  double firstFloorX = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    Random::Seed(seed++);
    HandOverFloor(dm, 1);
    app.world().LoadScene("BattleField");
    app.Step(kStep);
    FightManager& fm = *FightManager::Instance;
    spawned += static_cast<double>(fm.list我军.size() + fm.list敌军.size());
    BareCrowd bare(*app.world().Service<NavWorld>(), fm);
    state.ResumeTiming();
    int n = 0;
    // The floor is over when a side is wiped out; 3 minutes of game time bound a stalemate.
    while (!fm.list我军.empty() && !fm.list敌军.empty() && n < 60 * 180) {
      const auto t0 = std::chrono::steady_clock::now();
      app.Step(kStep);
      if (layout) app.ui().Layout();
      const double s = Seconds(t0);
      steps.push_back(s);
      wallSeconds += s;
      const double c = bare.Step();
      crowdSteps.push_back(c);
      crowdSeconds += c;
      ++n;
    }
    gameSeconds += n * kStep;
    if (firstFloorX == 0 && crowdSeconds > 0) firstFloorX = wallSeconds / crowdSeconds;
    const NavWorld::TileBuildCounts tiles = app.world().Service<NavWorld>()->TileBuilds();
    tilesBuilt += static_cast<double>(tiles.built);
    tilesReused += static_cast<double>(tiles.reused);
  }
  const double mean = wallSeconds / static_cast<double>(std::max<std::size_t>(1, steps.size()));
  const double crowdMean = crowdSeconds / static_cast<double>(std::max<std::size_t>(1, crowdSteps.size()));
  state.counters["units"] = spawned / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["step_mean_ms"] = mean * 1e3;
  state.counters["step_p99_ms"] = P99(steps) * 1e3;
  state.counters["step_max_ms"] = steps.empty() ? 0 : steps.back() * 1e3;
  state.counters["p99_x_mean"] = mean > 0 ? P99(steps) / mean : 0;
  state.counters["crowd_mean_ms"] = crowdMean * 1e3;
  state.counters["crowd_p99_ms"] = P99(crowdSteps) * 1e3;
  state.counters["x_crowd"] = crowdMean > 0 ? mean / crowdMean : 0;
  const double stepCount = static_cast<double>(std::max<std::size_t>(1, steps.size()));
  state.counters["tiles_per_step"] = (tilesBuilt + tilesReused) / stepCount;
  state.counters["tiles_reused"] = tilesBuilt + tilesReused > 0 ? tilesReused / (tilesBuilt + tilesReused) : 0;
  state.counters["x_crowd_first_floor"] = firstFloorX;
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

BENCHMARK(BM_BattleFloorLogic)->Arg(205)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BattleFloorLogic)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BattleFloorWithLayout)->Arg(205)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BattlesEndOverManySeeds)->Arg(25)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
