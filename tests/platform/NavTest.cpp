/*
 * Walks agents across a flat arena in a real World, stepped at 30 frames a second, and checks
 * arrival, detours, crowd membership and reuse of the navmesh. A scene's builder installs
 * NavWorld, which tests then find as a service of the world. Agents and obstacles are components
 * on root nodes; their effect on the crowd and the mesh is checked after at least one Frame.
 * Durations are game time added up from steps, so they do not depend on the machine's speed.
 */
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

// Distance on the floor plan: height is left out, so a difference in y cannot affect a check.
float Floor(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Captures the fixture and not a copy of the arena, so a test can change arena and load the
    // scene again to get a different floor.
    world.RegisterScene("Arena", [this](World& w) { NavWorld::Install(w, arena); });
    world.RegisterScene("Other", [](World&) {});
    world.RegisterScene("TwoAgents", [this](World& w) {
      NavSettings s;
      // Room for two agents, so that a third one has to wait.
      s.maxAgents = 2;
      NavWorld::Install(w, arena, s);
    });
    world.LoadScene("Arena");
    world.Frame(kStep);
  }
  NavAgent& Agent(const std::string& name, glm::vec3 at, float speed = 4.0f) {
    Node& n = world.CreateRoot(name);
    // The position is set before the agent is attached, so the agent starts out at its own place
    // and not at the node's default one.
    n.position = at;
    auto& a = n.Add<NavAgent>();
    a.speed = speed;
    return a;
  }
  NavObstacle& Obstacle(const std::string& name, glm::vec3 at, float radius = 0.5f) {
    Node& n = world.CreateRoot(name);
    n.position = at;
    auto& o = n.Add<NavObstacle>();
    o.radius = radius;
    return o;
  }
  // Steps until done() or the game time runs out; the seconds it took, or -1.
  template <class F>
  float RunUntil(F done, float seconds) {
    // done() is asked after each frame, so success returns at least one step and callers can test
    // for a result above 0. With a done() that stays false, this simply lets the given time pass.
    for (float t = 0; t < seconds; t += kStep) {
      world.Frame(kStep);
      if (done()) return t + kStep;
    }
    return -1.0f;
  }
  // Valid only in a scene that installs a NavWorld; in "Other" the service is null and this would
  // dereference it.
  NavWorld& Nav() { return *world.Service<NavWorld>(); }
  NavArena arena{{-20, -20}, {20, 20}, 0};
  World world;
};

TEST_F(NavTest, AgentWalksToItsDestinationAndStopsWithinItsStoppingDistance) {
  auto& a = Agent("walker", {-10, 0, 0});
  a.stoppingDistance = 1.5f;
  a.SetDestination({10, 0, 0});
  world.Frame(kStep);
  world.Frame(kStep);
  EXPECT_GT(a.Velocity().x, 0.0f);
  float took = RunUntil([&] { return a.Arrived(); }, 15.0f);
  ASSERT_GT(took, 0.0f);
  // 20 units at 4 units/s take 5 s, which makes the limit 6.5 s.
  EXPECT_LT(took, 20.0f / 4.0f + 1.5f);  // the straight way at its speed, with time to speed up
  float left = Floor(a.node().position, {10, 0, 0});
  EXPECT_LE(left, 1.5f);
  // The agent should stop soon after coming within 1.5 and not walk on towards the point itself.
  EXPECT_GT(left, 1.0f);
  RunUntil([] { return false; }, 1.0f);
  EXPECT_LT(glm::length(a.Velocity()), 0.05f);
  // The walk runs along z = 0 towards x = 10, so the distance left over gives the x at which it
  // stopped.
  EXPECT_NEAR(a.node().position.x, 10.0f - left, 0.1f);  // and it stays there
}

TEST_F(NavTest, WalkersGoRoundAWallOfStandingUnits) {
  std::vector<NavObstacle*> wall;
  // Thirteen obstacles of radius 0.5 stand 1 unit apart from z = -6 to 6, so neighbours touch and
  // leave no gap. The arena reaches 20 either way, which leaves room round the ends.
  for (int i = -6; i <= 6; ++i) wall.push_back(&Obstacle("stand" + std::to_string(i), {0, 0, i * 1.0f}));
  auto& a = Agent("walker", {-8, 0, 0});
  a.SetDestination({8, 0, 0});
  world.Frame(kStep);
  EXPECT_EQ(Nav().ObstaclesCutIn(), wall.size());
  EXPECT_FALSE(Nav().IsWalkable({0, 0, 0}));
  float closest = 100.0f;
  float took = RunUntil(
      [&] {
        for (auto* o : wall) closest = std::min(closest, Floor(a.node().position, o->node().position));
        return a.Arrived();
      },
      20.0f);
  ASSERT_GT(took, 0.0f);
  // The straight line is 16 units, or 4 s at this speed, so a time above 4.5 s means the agent
  // went round.
  EXPECT_GT(took, 16.0f / 4.0f + 0.5f);  // a detour, not the straight line
  EXPECT_GE(closest, 0.5f + 0.5f - 0.1f);  // kept the obstacle's radius plus its own
  for (auto* o : wall) o->SetEnabled(false);
  world.Frame(kStep);
  EXPECT_EQ(Nav().ObstaclesCutIn(), 0u);
  EXPECT_TRUE(Nav().IsWalkable({0, 0, 0}));
}

TEST_F(NavTest, AgentSwitchedOffStandsStillAndRejoinsWhereItsNodeIs) {
  auto& a = Agent("walker", {-10, 0, 0});
  a.SetDestination({10, 0, 5});
  RunUntil([] { return false; }, 1.0f);
  ASSERT_TRUE(a.InCrowd());
  a.SetEnabled(false);
  EXPECT_FALSE(a.InCrowd());
  EXPECT_EQ(a.Velocity(), glm::vec3(0.0f));
  glm::vec3 held = a.node().position;
  RunUntil([] { return false; }, 1.0f);
  // Compared exactly: while the agent is off, nothing may write to its node's position.
  EXPECT_EQ(a.node().position, held);

  a.node().position = {0, 0, -10};  // the game moved it while it stood
  a.SetEnabled(true);
  world.Frame(kStep);
  EXPECT_TRUE(a.InCrowd());
  // Rejoining has to start from where the node is now, not from where the agent left the crowd.
  EXPECT_LT(Floor(a.node().position, {0, 0, -10}), 0.2f);
  EXPECT_GT(RunUntil([&] { return a.Arrived(); }, 15.0f), 0.0f);  // the destination was kept
}

TEST_F(NavTest, DestroyedUnitsLeaveTheCrowdAndTheirHolesFillIn) {
  auto& walker = Agent("walker", {-5, 0, 0});
  auto& stander = Obstacle("stander", {5, 0, 0});
  world.Frame(kStep);
  ASSERT_EQ(Nav().AgentsInCrowd(), 1u);
  ASSERT_FALSE(Nav().IsWalkable({5, 0, 0}));
  world.Destroy(walker.node());
  world.Destroy(stander.node());
  world.Frame(kStep);
  world.Frame(kStep);
  EXPECT_EQ(Nav().AgentsInCrowd(), 0u);
  EXPECT_EQ(Nav().ObstaclesCutIn(), 0u);
  EXPECT_TRUE(Nav().IsWalkable({5, 0, 0}));
  // The crowd's freed place serves the next unit.
  auto& next = Agent("next", {0, 0, 0});
  next.SetDestination({5, 0, 0});
  EXPECT_GT(RunUntil([&] { return next.Arrived(); }, 5.0f), 0.0f);
}

TEST_F(NavTest, AgentBeyondAFullCrowdWaitsAndJoinsWhenThereIsRoom) {
  world.LoadScene("TwoAgents");
  // a and b are made first and take both places, so c is the one left waiting.
  auto& a = Agent("a", {-5, 0, 0});
  Agent("b", {0, 0, 0});
  auto& c = Agent("c", {5, 0, 0});
  c.SetDestination({5, 0, 8});
  RunUntil([] { return false; }, 0.5f);
  EXPECT_FALSE(c.InCrowd());
  // An agent still waiting to join must not move at all, hence the exact comparison.
  EXPECT_EQ(c.node().position, glm::vec3(5, 0, 0));
  // Switching a off gives up its place, which c can then take without being told to.
  a.SetEnabled(false);
  EXPECT_GT(RunUntil([&] { return c.Arrived(); }, 5.0f), 0.0f);
}

TEST_F(NavTest, WarpAndHandMovesPlaceTheAgentAndKeepItsWay) {
  auto& a = Agent("walker", {-10, 0, 0});
  a.SetDestination({10, 0, 0});
  world.Frame(kStep);
  a.Warp({5, 0, 5});
  world.Frame(kStep);
  // One frame at 4 units/s covers at most about 0.13 units, so 0.3 allows for a step taken after
  // the warp.
  EXPECT_LT(Floor(a.node().position, {5, 0, 5}), 0.3f);
  // Writing to the node directly is the other way to move an agent, and must place it just as Warp
  // does.
  a.node().position = {5, 0, -5};
  world.Frame(kStep);
  EXPECT_LT(Floor(a.node().position, {5, 0, -5}), 0.3f);
  EXPECT_GT(RunUntil([&] { return a.Arrived(); }, 10.0f), 0.0f);
}

TEST_F(NavTest, DestinationOffTheFloorIsReachedAtTheNearestWalkablePoint) {
  auto& a = Agent("walker", {0, 0, 0});
  a.SetDestination({40, 0, 0});
  ASSERT_GT(RunUntil([&] { return a.Arrived(); }, 15.0f), 0.0f);
  // The floor ends at 20, its edge kept an agent radius clear, and walls keep walkers about
  // a radius off: the agent stands a little short of 19.5.
  EXPECT_GT(a.node().position.x, 18.4f);
  EXPECT_LT(a.node().position.x, 19.5f);
}

TEST_F(NavTest, AgentOnGroundThatIsCutAwayIsPutBesideTheHole) {
  auto& a = Agent("walker", {0, 0, 0});
  world.Frame(kStep);
  Obstacle("stander", {0.1f, 0, 0}, 1.0f);
  RunUntil([] { return false; }, 0.5f);
  EXPECT_TRUE(a.InCrowd());
  // The hole reaches the obstacle's radius of 1 plus the agent's 0.5 from the centre; 1.4 leaves
  // 0.1 of slack.
  EXPECT_GE(Floor(a.node().position, {0.1f, 0, 0}), 1.4f);
  a.SetDestination({-10, 0, 0});
  EXPECT_GT(RunUntil([&] { return a.Arrived(); }, 10.0f), 0.0f);
}

TEST_F(NavTest, TheArenaIsBuiltOnceAndEachBattleGetsAFreshCrowd) {
  // The count is kept for the whole program, so the test compares with the value found here and
  // not with a fixed number.
  int builds = NavWorld::NavMeshBuilds();
  auto& a = Agent("walker", {0, 0, 0});
  (void)a;
  world.LoadScene("Other");
  // The service goes away with the scene that installed it.
  EXPECT_EQ(world.Service<NavWorld>(), nullptr);
  world.Frame(kStep);
  world.LoadScene("Arena");
  world.Frame(kStep);
  EXPECT_EQ(NavWorld::NavMeshBuilds(), builds);  // same arena: the kept navmesh
  // The mesh is kept but the crowd is not: the walker of the earlier battle must not be counted.
  EXPECT_EQ(Nav().AgentsInCrowd(), 0u);
  auto& b = Agent("again", {-5, 0, 0});
  b.SetDestination({5, 0, 0});
  EXPECT_GT(RunUntil([&] { return b.Arrived(); }, 10.0f), 0.0f);

  arena = {{-30, -10}, {30, 10}, 0};
  world.LoadScene("Arena");
  // New bounds do not match the kept mesh, so loading the scene builds exactly one more, before
  // any frame has run.
  EXPECT_EQ(NavWorld::NavMeshBuilds(), builds + 1);
}

TEST_F(NavTest, SettingsOutOfTheirLimitsAreRefused) {
  struct Case {
    const char* what;
    NavArena arena;
    NavSettings settings;
  };
  // Starts from the default settings and lets the caller change one field, so each of these cases
  // has a single setting out of its limits.
  auto with = [](auto change) {
    NavSettings s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"empty arena", {{0, 0}, {0, 10}, 0}, {}},
      {"no agent radius", {}, with([](NavSettings& s) { s.agentRadius = 0; })},
      {"no cell size", {}, with([](NavSettings& s) { s.cellSize = 0; })},
      {"tiny tiles", {}, with([](NavSettings& s) { s.tileCells = 4; })},
      {"tiles too big for a layer", {}, with([](NavSettings& s) { s.tileCells = 250; })},
      {"no agents", {}, with([](NavSettings& s) { s.maxAgents = 0; })},
      {"unknown avoidance", {}, with([](NavSettings& s) { s.avoidanceQuality = 4; })},
  };
  // Install is called directly on the world, so the exception reaches the test without passing
  // through a scene load.
  for (const auto& c : cases) EXPECT_THROW(NavWorld::Install(world, c.arena, c.settings), std::invalid_argument) << c.what;
}

}  // namespace
