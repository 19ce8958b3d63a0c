// One frame step per world for a scene service (physics, navigation, animation).
//
// The world's late systems outlive scenes, so each module registers one step per world, the
// first time a scene installs it, and that step finds the current scene's service each frame
// (doing nothing while no scene has one).
#pragma once

#include <functional>

#include "platform/core/World.h"

template <class Service>
void AddStepOnce(World& world, void (*step)(Service&, float)) {
  struct Registered {};
  static Registered marker;
  if (world.Service<Registered>()) return;
  world.Provide<Registered>(&marker);
  world.AddLateSystem([&world, step](float dt) {
    if (Service* s = world.Service<Service>()) step(*s, dt);
  });
}
