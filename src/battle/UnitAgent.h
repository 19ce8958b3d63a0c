// How a battle unit walks and stands: an agent that walks to a destination and a standing
// obstacle that walkers go around. At most one of the two should be on (the AI hands over
// between them with a short pause); a dead unit has both off.
//
// The two are the unit's NavAgent and NavObstacle (the battle scene has a NavWorld): the
// navmesh crowd walks the unit and the obstacle is cut out of the mesh. A unit built without
// them keeps its on/off states and destination but does not move.
#pragma once

#include <optional>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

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

 private:
  bool agentOn_ = true;
  bool obstacleOn_ = false;
  std::optional<glm::vec3> destination_;
  glm::vec3 velocity_{0.0f};
  NavAgent* nav_ = nullptr;
  NavObstacle* obstacle_ = nullptr;
};
