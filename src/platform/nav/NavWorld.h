// The scene's navigation: a navmesh of the arena floor, a crowd of walking agents, and
// standing units cut out of the mesh as obstacles.
//
// Set up by NavWorld::Install(world, arena) in a scene builder; it lives on a node of the
// scene, so it goes with the scene, and is reached by world.Service<NavWorld>(). The arena's
// navmesh is built once per arena and settings and kept for the run, so a battle that
// reloads its scene every floor only copies it.
//
// The navigation step runs once a frame in the scene systems, after physics and before
// animation, in this order:
//   1. obstacles: removed ones leave the mesh, new or moved ones are cut in, and the touched
//      tiles are rebuilt (all of them, so what a unit sees is never a step behind); a tile
//      whose cut-out cells come out as in a build made before, in this battle or an earlier
//      one on the same arena, takes that build's bytes again;
//   2. agents switched on join the crowd at their node's position, agents whose node was
//      moved by the game are placed there, changed parameters and destinations are passed on;
//   3. the crowd moves every agent (agents in creation order when they joined together);
//   4. each agent's node takes its new x and z (its height stays the game's); an agent that
//      came within its stopping distance of its destination (or of the nearest point of the
//      mesh to it, when the destination is not walkable) stops there;
//   5. an agent that made no headway for `stallSeconds` re-plans its way, and if still stuck
//      steps aside for half a second (right, then left next time); one stuck within three
//      radii of its destination, hemmed in by others standing there, counts as arrived; one
//      whose ground was cut out from under it joins again on the nearest walkable point.
// Overlaps that the crowd's own collision handling misses in a dense throng (it looks at a
// few neighbours only) are pushed apart along the mesh after the crowd moves.
// The crowd has no idea of arriving at a unit: the game's own reach test decides when a unit
// stands (agent off, obstacle on) and when it walks again (obstacle off, agent on).
//
// Units: world units and seconds, on the floor plane x-z. Deterministic: the same inputs in
// the same order give the same motion.
#pragma once

#include <cstddef>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>

#include "platform/core/Component.h"

class NavAgent;
class NavObstacle;
class dtNavMesh;

// The walkable floor: a flat rectangle at height y.
struct NavArena {
  glm::vec2 min{-20.0f, -20.0f};  // x, z
  glm::vec2 max{20.0f, 20.0f};
  float y = 0.0f;
};

struct NavSettings {
  float agentRadius = 0.5f;  // kept free along the arena's edges, added around every obstacle [Limit: > 0]
  float agentHeight = 2.0f;  // [Limit: > 0]
  float maxAgentRadius = 1.0f;  // agents wider than this walk as if this wide [Limit: >= agentRadius]
  float cellSize = 0.2f;     // the navmesh's resolution [Limit: > 0]
  int tileCells = 48;        // cells along a tile's edge; an obstacle change rebuilds its tiles [Limit: 16..256]
  int maxAgents = 256;       // agents in the crowd at once; more wait outside [Limit: >= 1]
  int maxObstacles = 512;    // obstacles cut in at once; more are not cut in [Limit: >= 1]
  // 0: agents only keep apart and push; 1..3: they also steer round each other, better and dearer.
  int avoidanceQuality = 1;
  float stallSeconds = 1.0f;  // an agent that gained less than a fifth of its speed over this re-plans
};

class NavWorld : public Component {
  LEGIONS_COMPONENT(NavWorld)
 public:
  // Creates the scene's navigation on a node of its own and provides it as a service.
  // Throws std::invalid_argument for an empty arena or settings out of their limits, and
  // std::runtime_error when the navmesh cannot be built.
  static NavWorld& Install(World& world, const NavArena& arena, const NavSettings& settings = {});
  // How many arenas have been built since the program started (a reloaded battle adds none).
  static int NavMeshBuilds();

  NavWorld();
  ~NavWorld() override;

  const NavArena& Arena() const;
  const NavSettings& Settings() const;

  // The walkable point nearest to p within searchRadius (on the floor plane), if any.
  std::optional<glm::vec3> NearestWalkable(const glm::vec3& p, float searchRadius = 2.0f) const;
  // Whether an agent could stand at p (not cut out, not off the arena, not at its edge).
  bool IsWalkable(const glm::vec3& p) const;

  std::size_t AgentsInCrowd() const;
  // The mesh the crowd walks on, as it stands (a reference crowd of a benchmark walks it too).
  const dtNavMesh& Mesh() const;
  std::size_t ObstaclesCutIn() const;

  // Tiles rebuilt for cuts and fills since the arena stood: built anew, or taken again from a
  // build of the same cut-out cells. With the check on, every build taken again is also made
  // anew and compared byte for byte (`checked`), and one that `differed` gives way to the new.
  struct TileBuildCounts {
    long built = 0, reused = 0, checked = 0, differed = 0;
  };
  TileBuildCounts TileBuilds() const;
  void CheckReusedTiles(bool check);

  void Step(float dt);

  void OnDestroy() override;

 private:
  friend class NavAgent;
  friend class NavObstacle;
  struct Impl;
  void Register(NavAgent& a);
  void Register(NavObstacle& o);
  void Forget(NavAgent& a);
  void Forget(NavObstacle& o);
  void LeaveCrowd(NavAgent& a);
  // The steps of Step, in order.
  void CutObstacles();
  void PassOnAgents(float dt);
  void FollowAgents(float dt);
  bool JoinCrowd(NavAgent& a, const glm::vec3& at);
  bool Reached(const NavAgent& a) const;
  void Stop(NavAgent& a);
  void Unstick(NavAgent& a);
  std::unique_ptr<Impl> impl_;
};
