// A box-shaped collider on a node: the shape that sphere queries find and contacts report.
//
// The box is centred at `center` in the node's local space, `size` is its full extent on each
// local axis (the node's world scale applies), and it turns with the node's world rotation.
// Its layer is the node's `layer` (0..31). A collider takes part while its node is active in
// the hierarchy and `enabled` is set; a disabled one is neither found nor touched.
//
// `isTrigger` marks a box that only reports (a pick-up zone, a unit's hit box); queries find
// triggers too unless asked not to. A `contactSource` (an arrow, say) is checked against the
// other colliders in each physics step: the step it first overlaps one whose layer is in its
// `contactMask`, OnContact(other node) is called on the components of both nodes.
//
// Colliders register with the scene's PhysicsWorld when created; without one they do nothing.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

class PhysicsWorld;

class BoxCollider : public Component {
  LEGIONS_COMPONENT(BoxCollider)
 public:
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  bool enabled = true;
  bool isTrigger = false;
  bool contactSource = false;
  std::uint32_t contactMask = ~0u;

  int Layer() const;
  // Taking part in queries and contacts right now.
  bool Participates() const;

  void Reflect(Fields& f) override;
  void OnCreate() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* physics_ = nullptr;
  std::uint32_t slot_ = 0;  // index in the world's creation-ordered list
};
