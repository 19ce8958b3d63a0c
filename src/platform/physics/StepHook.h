// A run-wide frame step for a scene service, registered once per world.
//
// Scene systems (World::AddSceneSystem) are the way to step a scene's service; this older
// form adds a late system the first time a scene installs the service, and that step finds
// the current scene's service each frame (doing nothing while no scene has one). It runs
// after the scene systems.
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
