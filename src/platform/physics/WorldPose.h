// Where a node is in the world: its transform composed through its parents.
//
// Scale composes per axis; a parent with non-uniform scale and a rotated child is not a
// case the battle has, so the result is only exact for uniform scale there.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Node.h"

struct WorldPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};

  glm::vec3 TransformPoint(const glm::vec3& local) const { return position + rotation * (scale * local); }
};

inline WorldPose PoseOf(const Node& node) {
  WorldPose p{node.position, node.rotation, node.scale};
  for (const Node* n = node.parent(); n; n = n->parent()) {
    p.position = n->position + n->rotation * (n->scale * p.position);
    p.rotation = n->rotation * p.rotation;
    p.scale = n->scale * p.scale;
  }
  return p;
}
