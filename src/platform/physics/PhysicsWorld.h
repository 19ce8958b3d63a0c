// The scene's physics: box colliders in a uniform grid, sphere queries and contact calls.
//
// Set up by PhysicsWorld::Install(world) in a scene builder; it lives on a node of the scene,
// so it goes with the scene, and is reached by world.Service<PhysicsWorld>(). The physics
// step runs once a frame in the scene systems, before navigation and animation:
// with a contact source in the scene, it refreshes the grid from the current world boxes of
// the colliders on the layers the sources react to, then reports contacts (without one it has
// nothing to do).
//
// Orders are stable: OverlapSphere returns colliders in creation order (the order in which
// the colliders were created, whatever their cells), and contacts are reported by source in
// creation order, each with its new overlaps in creation order.
//
// Colliders move with their nodes without telling anyone. A query re-reads every candidate's
// box exactly; the grid that picks candidates is refreshed at the first query of each frame
// unless the step of that frame refreshed it already with every layer the query asks for, and
// the query widens its search by one cell, so a collider that moved
// less than `cellSize` since the refresh is never missed.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "platform/core/Component.h"

class BoxCollider;
class World;

class PhysicsWorld : public Component {
  LEGIONS_COMPONENT(PhysicsWorld)
 public:
  static constexpr std::uint32_t kAllLayers = ~0u;

  // Creates the scene's physics on a node of its own and provides it as a service.
  // cellSize is the grid's cell edge in world units [Limit: > 0].
  static PhysicsWorld& Install(World& world, float cellSize = 2.0f);

  PhysicsWorld();
  ~PhysicsWorld() override;

  // Every taking-part collider whose box meets the sphere and whose layer is in layerMask.
  std::vector<BoxCollider*> OverlapSphere(const glm::vec3& center, float radius,
                                          std::uint32_t layerMask = kAllLayers,
                                          bool includeTriggers = true);

  // Refreshes the grid and reports the contacts that began since the last step.
  void Step();

  float CellSize() const { return cellSize_; }
  std::size_t ColliderCount() const;

  void OnDestroy() override;

 private:
  friend class BoxCollider;
  struct Impl;
  void Register(BoxCollider& c);
  void Unregister(BoxCollider& c);
  // The grid from the current boxes of the colliders on these layers.
  void RefreshGrid(std::uint32_t layers);

  float cellSize_ = 2.0f;
  std::unique_ptr<Impl> impl_;
};
