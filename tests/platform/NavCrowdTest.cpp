// Crowds as a battle makes them: two sides walking through each other while units stand and
// walk again around them. Every walker must keep moving and get where it is going.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavObstacle.h"
#include "platform/nav/NavWorld.h"

namespace {

constexpr float kStep = 1.0f / 30;
constexpr int kPerSide = 100;

float Floor(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct Outcome {
  std::vector<glm::vec3> finals;
  float secondsUntilAllArrived = -1.0f;
  float closestPair = 1e9f;
  int arrived = 0;
  float farthestFromGoal = 0.0f;
};

// Two sides of kPerSide, ten by ten, face each other across the arena and each walker heads
// for a place in the other side's half, so every one meets the other side head on in the
// middle, where a ring of standing units toggles on and off every half second. One that
// arrives stands, as in a battle, and the others find their way round it.
Outcome SidesCrossThroughEachOther(float limitSeconds) {
  World world;
  world.RegisterScene("Arena", [](World& w) { NavWorld::Install(w, NavArena{{-24, -18}, {24, 18}, 0}); });
  world.LoadScene("Arena");
  std::vector<NavAgent*> walkers;
  std::vector<glm::vec3> goals;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < kPerSide; ++i) {
      const float sign = side == 0 ? -1.0f : 1.0f;
      const int column = i % 10, row = i / 10;
      Node& n = world.CreateRoot("walker" + std::to_string(walkers.size()));
      n.position = {sign * (9.0f + 1.2f * static_cast<float>(column)), 0, -12.0f + 2.6f * static_cast<float>(row)};
      auto& a = n.Add<NavAgent>();
      a.speed = 3.0f + 0.25f * static_cast<float>(i % 3);
      a.radius = 0.45f;
      a.stoppingDistance = 0.3f;
      auto& stand = n.Add<NavObstacle>();
      stand.radius = a.radius;
      stand.SetEnabled(false);
      walkers.push_back(&a);
      goals.push_back({-sign * (22.0f - 1.5f * static_cast<float>(column)), 0,
                       13.5f - 3.0f * static_cast<float>(row)});
    }
  std::vector<NavObstacle*> ring;
  for (int k = 0; k < 16; ++k) {
    float angle = static_cast<float>(k) * 6.2831853f / 16.0f;
    Node& n = world.CreateRoot("stander" + std::to_string(k));
    n.position = {5.0f * std::cos(angle), 0, 5.0f * std::sin(angle)};
    auto& o = n.Add<NavObstacle>();
    o.radius = 0.45f;
    o.SetEnabled(k % 2 == 0);
    ring.push_back(&o);
  }
  world.Frame(kStep);
  for (std::size_t i = 0; i < walkers.size(); ++i) walkers[i]->SetDestination(goals[i]);

  Outcome out;
  int frame = 0;
  for (float t = 0; t < limitSeconds; t += kStep, ++frame) {
    if (frame % 15 == 0)
      for (std::size_t k = 0; k < ring.size(); ++k) ring[k]->SetEnabled((k + static_cast<std::size_t>(frame / 15)) % 2 == 0);
    world.Frame(kStep);
    if (frame % 5 == 0)
      for (std::size_t i = 0; i < walkers.size(); ++i)
        for (std::size_t j = i + 1; j < walkers.size(); ++j)
          out.closestPair =
              std::min(out.closestPair, Floor(walkers[i]->node().position, walkers[j]->node().position));
    // As in a battle, one that got there stands: out of the crowd, cut into the mesh.
    bool all = true;
    for (auto* a : walkers) {
      if (a->Arrived() && a->Enabled()) {
        a->SetEnabled(false);
        a->node().Get<NavObstacle>()->SetEnabled(true);
      }
      all = all && a->Arrived();
    }
    if (all) {
      out.secondsUntilAllArrived = t + kStep;
      break;
    }
  }
  for (std::size_t i = 0; i < walkers.size(); ++i) {
    out.finals.push_back(walkers[i]->node().position);
    if (walkers[i]->Arrived()) ++out.arrived;
    out.farthestFromGoal = std::max(out.farthestFromGoal, Floor(walkers[i]->node().position, goals[i]));
  }
  world.Shutdown();
  return out;
}

TEST(NavCrowdTest, TwoSidesWalkThroughEachOtherAndEveryoneArrives) {
  Outcome o = SidesCrossThroughEachOther(90.0f);
  EXPECT_EQ(o.arrived, 2 * kPerSide);
  // About 30 units each at 3 units/s: the jam in the middle takes most of the time, but it clears.
  EXPECT_GT(o.secondsUntilAllArrived, 0.0f);
  // Where a place was hemmed in by those standing round it, as near as one could get.
  EXPECT_LT(o.farthestFromGoal, 2.0f);
  // Pressed together in the jam (touching is 0.9 apart), never through each other.
  EXPECT_GT(o.closestPair, 0.45f);
}

TEST(NavCrowdTest, TheSameCrowdMovesTheSameWay) {
  Outcome a = SidesCrossThroughEachOther(8.0f);
  Outcome b = SidesCrossThroughEachOther(8.0f);
  ASSERT_EQ(a.finals.size(), b.finals.size());
  for (std::size_t i = 0; i < a.finals.size(); ++i) EXPECT_EQ(a.finals[i], b.finals[i]) << "walker " << i;
}

}  // namespace
