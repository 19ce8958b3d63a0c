// The nearest-unit search every unit uses: one pass, straight-line 3D distance, ties kept
// by list order, absent entries skipped. Allocates nothing.
#pragma once

#include <cstddef>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

// present(i) says whether entry i is there; position(i) is its position. Returns the index
// of the nearest present entry, or -1 when none is present.
template <class Present, class Position>
int NearestIndex(const glm::vec3& self, std::size_t count, Present present, Position position) {
  int best = -1;
  float bestDistance = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    if (!present(i)) continue;
    const float d = glm::distance(self, position(i));
    if (best < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}
