// A unit that walks the scene's navmesh in its crowd.
//
// While it is enabled and its node is active, the agent is in the crowd of the scene's
// NavWorld: it joins at its node's position in the next navigation step, and from then on
// the crowd moves the node. Switching it off (or hiding or destroying the node) takes it out
// of the crowd at once; switching it on again puts it back where its node is then.
// A destination set while out of the crowd is kept and walked to when it joins.
// Moving the node by hand while it walks places the agent there in the next step.
//
// Parameters can change at any time; the next navigation step passes them on.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

class NavWorld;

class NavAgent : public Component {
  LEGIONS_COMPONENT(NavAgent)
 public:
  float speed = 3.5f;             // top speed, units/s [Limit: >= 0]
  float radius = 0.5f;            // [Limit: > 0]
  float height = 2.0f;            // [Limit: > 0]
  float acceleration = 8.0f;      // units/s² [Limit: >= 0]
  float stoppingDistance = 0.0f;  // stops this near its destination [Limit: >= 0]

  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  bool InCrowd() const { return crowdIndex_ >= 0; }

  void SetDestination(const glm::vec3& destination);
  // Forgets the destination; the agent slows to a stop where it is.
  void ResetPath();
  bool HasDestination() const { return hasDestination_; }
  glm::vec3 Destination() const { return destination_; }
  // Reached its destination (within the stopping distance, or as near as the mesh or a
  // throng standing round it allows) and stopped there.
  bool Arrived() const { return hasDestination_ && arrived_; }
  // Straight-line distance on the floor from the node to the destination (0 without one).
  float RemainingDistance() const;

  // The crowd's velocity of the agent (zero out of the crowd).
  glm::vec3 Velocity() const;
  // Puts the node at p and, in the crowd, the agent too (its destination stays).
  void Warp(const glm::vec3& p);

  void Reflect(Fields& f) override;
  void OnCreate() override;
  void OnHide() override;
  void OnDestroy() override;

 private:
  friend class NavWorld;
  NavWorld* nav_ = nullptr;
  int crowdIndex_ = -1;
  bool enabled_ = true;
  bool hasDestination_ = false;
  bool destinationSent_ = false;
  bool arrived_ = false;
  bool warped_ = false;
  glm::vec3 destination_{0.0f};
  glm::vec3 placed_{0.0f};      // where the crowd last put the node
  glm::vec3 stallFrom_{0.0f};   // position at the start of the current headway window
  float stallClock_ = 0.0f;
  int stalls_ = 0;           // headway windows without headway since the destination was set
  float sidestep_ = 0.0f;    // seconds left of stepping aside out of a jam
  float sentParams_[4] = {-1, -1, -1, -1};  // speed, radius, height, acceleration as last sent
};
