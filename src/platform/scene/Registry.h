// The live components of one kind in one world, kept by the components themselves (register
// when created, leave when destroyed) so drawing and the camera lookup never scan the tree.
// Each world keeps its own lists, so battles that run on other threads never touch the lists
// the window draws from.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/World.h"

template <class T>
class Registry {
 public:
  // In the order they registered.
  static const std::vector<T*>& All(const World& world) { return world.Registered<T>(); }

  static void Add(const World& world, T* c) { world.Registered<T>().push_back(c); }
  // Order is kept: the first registered camera is the main one.
  static void Remove(const World& world, T* c) {
    auto& l = world.Registered<T>();
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
  }
};
