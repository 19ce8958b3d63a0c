// The live components of one kind, kept by the components themselves (register when
// created, leave when destroyed) so drawing and the camera lookup never scan the tree.
#pragma once

#include <algorithm>
#include <vector>

class World;

template <class T>
class Registry {
 public:
  // In the order they registered; components of every world that is running.
  static const std::vector<T*>& All() { return List(); }

  static void Add(T* c) { List().push_back(c); }
  // Order is kept: the first registered camera is the main one.
  static void Remove(T* c) {
    auto& l = List();
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
  }

 private:
  static std::vector<T*>& List() {
    static std::vector<T*> list;
    return list;
  }
};
