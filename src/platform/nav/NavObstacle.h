// A standing unit that walkers go around: a cylinder cut out of the scene's navmesh.
//
// While enabled and its node is active, the cylinder at the node's position (radius plus the
// arena's agent radius, so walkers' centres keep clear of it) is cut out in the next
// navigation step; off, hidden or destroyed, it is filled in again then. Moving the node
// more than a few centimetres moves the cut. Do not keep a unit's agent and its obstacle on
// together: the agent would stand inside its own hole.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/Component.h"

class NavWorld;

class NavObstacle : public Component {
  LEGIONS_COMPONENT(NavObstacle)
 public:
  float radius = 0.5f;  // [Limit: > 0]
  float height = 2.0f;  // [Limit: > 0]

  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Enabled() const { return enabled_; }
  // Cut into the navmesh right now.
  bool CutIn() const { return ref_ != 0; }

  void Reflect(Fields& f) override;
  void OnCreate() override;
  void OnDestroy() override;

 private:
  friend class NavWorld;
  NavWorld* nav_ = nullptr;
  bool enabled_ = true;
  unsigned ref_ = 0;  // the tile cache's obstacle, 0 when not cut in
  glm::vec3 cutAt_{0.0f};
  float cutRadius_ = 0.0f;
};
