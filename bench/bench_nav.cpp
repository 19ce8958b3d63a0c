// The crowd step of a full battle: 210 units on the battle's arena floor (96 x 50), two sides
// marching on each other. Every half second each walking unit heads for the nearest unit
// of the other side; within reach it stands (agent off, obstacle cut in) for a while, then
// walks again, which gives the obstacle toggles of a battle. One iteration is one 60 Hz
// step; a run is a whole minute of battle (3,600 steps), so marching, the clash and the
// melee all count. The reference is the same march with nobody ever standing (no toggles).
// Figures: mean from the framework, p99 of the steps and toggles a second as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavObstacle.h"
#include "platform/nav/NavWorld.h"

namespace {

constexpr float kStep = 1.0f / 60;
constexpr int kUnits = 210;
constexpr int kSteps = 3600;

struct Unit {
  NavAgent* agent;
  NavObstacle* obstacle;
  int side;
  float standUntil = -1.0f;
};

class Battle {
 public:
  Battle(int quality, bool standing) : standing_(standing) {
    world_.RegisterScene("Arena", [quality](World& w) {
      NavSettings s;
      s.avoidanceQuality = quality;
      NavWorld::Install(w, NavArena{{-48, -20}, {48, 30}, 0}, s);
    });
    world_.LoadScene("Arena");
    for (int i = 0; i < kUnits; ++i) {
      int side = i % 2, rank = i / 2;
      Node& n = world_.CreateRoot("unit" + std::to_string(i));
      n.position = {-30.0f + static_cast<float>(rank % 21) * 3.0f, 0,
                    side == 0 ? -14.0f + static_cast<float>(rank / 21) * 1.5f : 24.0f - static_cast<float>(rank / 21) * 1.5f};
      auto& a = n.Add<NavAgent>();
      a.speed = 3.5f;
      a.radius = 0.45f;
      a.stoppingDistance = 0.8f;
      auto& o = n.Add<NavObstacle>();
      o.radius = 0.45f;
      o.SetEnabled(false);
      units_.push_back({&a, &o, side});
    }
    world_.Frame(kStep);
  }

  void Step() {
    time_ += kStep;
    if (++frame_ % 30 == 0) Retarget();
    for (Unit& u : units_) {
      if (u.standUntil >= 0.0f) {
        if (time_ >= u.standUntil) {  // walks again
          u.standUntil = -1.0f;
          u.obstacle->SetEnabled(false);
          u.agent->SetEnabled(true);
          ++toggles_;
        }
      } else if (standing_ && u.agent->Arrived()) {  // in reach: stands and fights
        u.agent->SetEnabled(false);
        u.obstacle->SetEnabled(true);
        u.standUntil = time_ + 1.5f;
        ++toggles_;
      }
    }
    world_.Frame(kStep);
  }

  double TogglesPerSecond() const { return toggles_ / static_cast<double>(time_); }

 private:
  void Retarget() {
    for (Unit& u : units_) {
      if (u.standUntil >= 0.0f) continue;
      glm::vec3 p = u.agent->node().position;
      float best = 1e9f;
      glm::vec3 target = p;
      for (const Unit& o : units_) {
        if (o.side == u.side) continue;
        glm::vec3 q = o.agent->node().position;
        float d = std::hypot(q.x - p.x, q.z - p.z);
        if (d < best) {
          best = d;
          target = q;
        }
      }
      u.agent->SetDestination(target);
    }
  }

  World world_;
  std::vector<Unit> units_;
  bool standing_;
  float time_ = 0.0f;
  int frame_ = 0;
  long toggles_ = 0;
};

void Run(benchmark::State& state, bool standing) {
  Battle battle(static_cast<int>(state.range(0)), standing);
  std::vector<double> micros;
  micros.reserve(kSteps);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    battle.Step();
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["toggles_per_s"] = battle.TogglesPerSecond();
}

void BM_NavCrowdStepWithStanding(benchmark::State& state) { Run(state, true); }
void BM_MarchWithoutStanding(benchmark::State& state) { Run(state, false); }

// Argument: avoidance quality (0 keep apart only, 1 low, 2 medium, 3 high).
BENCHMARK(BM_NavCrowdStepWithStanding)->DenseRange(0, 3)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarchWithoutStanding)->Arg(1)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

// Installing the navigation of a battle: the first arena is built, every later one copied.
void BM_InstallArena(benchmark::State& state) {
  for (auto _ : state) {
    World world;
    world.RegisterScene("Arena", [](World& w) { NavWorld::Install(w, NavArena{{-48, -20}, {48, 30}, 0}); });
    world.LoadScene("Arena");
    benchmark::DoNotOptimize(world.Service<NavWorld>());
    world.Shutdown();
  }
  state.counters["recast_builds"] = NavWorld::NavMeshBuilds();
}
BENCHMARK(BM_InstallArena)->Unit(benchmark::kMillisecond);

// The first battle of an arena: Recast builds its navmesh (each iteration a new arena).
void BM_BuildArena(benchmark::State& state) {
  float shift = 0.0f;
  for (auto _ : state) {
    shift += 0.01f;
    World world;
    world.RegisterScene("Arena", [shift](World& w) { NavWorld::Install(w, NavArena{{-48, -20}, {48 + shift, 30}, 0}); });
    world.LoadScene("Arena");
    benchmark::DoNotOptimize(world.Service<NavWorld>());
    world.Shutdown();
  }
}
BENCHMARK(BM_BuildArena)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
