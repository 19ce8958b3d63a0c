// The nearest-unit search every unit uses: straight-line 3D distance, ties kept by list
// order, absent entries skipped. NearestIndex is the plain pass over the list; NearestGrid
// gives exactly its answers from a grid on the ground plane, so that a whole side
// re-targeting in one frame costs about one look at the neighbouring cells each instead of
// a pass over every opponent.
#pragma once

#include <cstddef>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

// present(i) says whether entry i is there; position(i) is its position. Returns the index
// of the nearest present entry, or -1 when none is present. Allocates nothing.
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

// The points of one list in square cells of the x-z plane. Nearest() walks rings of cells
// outwards from the asker's cell and stops once no point of an unvisited cell can come
// nearer than the best found; equal distances go to the lower index, as in NearestIndex.
class NearestGrid {
 public:
  // Replaces the points: entry i of the list stands at points[i] when present[i] is set.
  // Keeps its buffers, so rebuilding every frame allocates nothing once grown.
  template <class Present, class Position>
  void Build(std::size_t count, Present present, Position position) {
    points_.clear();
    for (std::size_t i = 0; i < count; ++i)
      if (present(i)) points_.push_back({position(i), static_cast<int>(i)});
    Index();
  }
  // The same answer as NearestIndex over the list it was built from.
  int Nearest(const glm::vec3& self) const;
  std::size_t Size() const { return points_.size(); }

 private:
  struct Point {
    glm::vec3 p;
    int index;
  };
  void Index();
  std::vector<Point> points_;
  std::vector<Point> sorted_;  // points_ by cell, list order within a cell
  std::vector<int> cellStart_;  // cellStart_[c] .. cellStart_[c + 1] in sorted_
  std::vector<int> fill_;       // Index()'s next free place per cell
  float minX_ = 0, minZ_ = 0, cell_ = 1;
  int columns_ = 0, rows_ = 0;
};
