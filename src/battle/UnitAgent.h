// How a battle unit walks and stands: an agent that walks to a destination and a standing
// obstacle that walkers go around. At most one of the two should be on (the AI hands over
// between them with a short pause); a dead unit has both off.
//
// When the unit also carries a NavAgent and a NavObstacle (a scene with a NavWorld), the
// two are those: the navmesh crowd walks the unit and the obstacle is cut out of the mesh.
// Otherwise the scene's BattleCrowd moves every walking agent once a step, after the units'
// own frame: straight towards its destination at `speed`, reaching it with `acceleration`,
// stepping aside for standing obstacles ahead and pushed apart from other units so that no
// two overlap. Positions stay on the arena floor (y = 0) inside the arena bounds.
#pragma once

#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

class BattleCrowd;
class NavAgent;
class NavObstacle;

class UnitAgent : public Component {
  LEGIONS_COMPONENT(UnitAgent)
 public:
  float speed = 3.5f;             // arena units per second [Limit: >= 0]
  float acceleration = 12.0f;     // units per second squared [Limit: > 0]
  float radius = 0.45f;           // [Limit: > 0]
  float stoppingDistance = 0.1f;  // stops this close to the destination

  // The walking agent: off takes the unit out of the crowd (its velocity drops to 0).
  void SetEnabled(bool on);
  bool Enabled() const;
  // The standing obstacle.
  void SetObstacleEnabled(bool on);
  bool ObstacleEnabled() const;

  void SetDestination(const glm::vec3& p);
  glm::vec3 Velocity() const;
  // While walking, turns the unit towards where it is going (at most 540 degrees a second).
  void FaceVelocity(float dt);

  void Reflect(Fields& f) override { f("speed", speed)("radius", radius); }
  void OnCreate() override;
  void OnDestroy() override;

 private:
  friend class BattleCrowd;
  bool agentOn_ = true;
  bool obstacleOn_ = false;
  std::optional<glm::vec3> destination_;
  glm::vec3 velocity_{0.0f};
  BattleCrowd* crowd_ = nullptr;
  NavAgent* nav_ = nullptr;
  NavObstacle* obstacle_ = nullptr;
};

class BattleCrowd : public Component {
  LEGIONS_COMPONENT(BattleCrowd)
 public:
  // The scene's crowd on a node of its own, provided as a service.
  static BattleCrowd& Install(World& world);

  float minX = -48, maxX = 48, minZ = -20, maxZ = 30;  // the arena floor

  // One movement step of every walking agent (the battle calls it once a step).
  void Step(float dt);
  std::size_t AgentCount() const;
  void OnDestroy() override;

 private:
  friend class UnitAgent;
  struct Body {
    UnitAgent* agent;
    glm::vec3 p;
  };
  void Rebuild();
  std::vector<UnitAgent*> agents_;  // creation order; nullptr where one went
  std::vector<Body> bodies_;        // this step's live agents and obstacles
  std::vector<int> cellStart_, cellItems_;
};
