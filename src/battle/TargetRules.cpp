#include "battle/TargetRules.h"

#include <algorithm>
#include <cmath>

void NearestGrid::Index() {
  sorted_.clear();
  cellStart_.clear();
  columns_ = rows_ = 0;
  if (points_.empty()) return;
  float maxX = points_[0].p.x, maxZ = points_[0].p.z;
  minX_ = maxX;
  minZ_ = maxZ;
  for (const Point& q : points_) {
    minX_ = std::min(minX_, q.p.x);
    maxX = std::max(maxX, q.p.x);
    minZ_ = std::min(minZ_, q.p.z);
    maxZ = std::max(maxZ, q.p.z);
  }
  // About two points a cell on the area they cover; never finer than a unit's width.
  const float width = maxX - minX_, depth = maxZ - minZ_;
  cell_ = std::max(1.0f, std::sqrt(std::max(width * depth, 1.0f) * 2.0f / static_cast<float>(points_.size())));
  columns_ = std::min(1024, static_cast<int>(width / cell_) + 1);
  rows_ = std::min(1024, static_cast<int>(depth / cell_) + 1);
  cell_ = std::max({cell_, width / static_cast<float>(columns_) * 1.0001f, depth / static_cast<float>(rows_) * 1.0001f});
  cellStart_.assign(static_cast<std::size_t>(columns_) * rows_ + 1, 0);
  auto cellOf = [this](const glm::vec3& p) {
    const int cx = std::clamp(static_cast<int>((p.x - minX_) / cell_), 0, columns_ - 1);
    const int cz = std::clamp(static_cast<int>((p.z - minZ_) / cell_), 0, rows_ - 1);
    return static_cast<std::size_t>(cz) * columns_ + cx;
  };
  for (const Point& q : points_) ++cellStart_[cellOf(q.p) + 1];
  for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  sorted_.resize(points_.size());
  std::vector<int>& next = fill_;
  next.assign(cellStart_.begin(), cellStart_.end() - 1);
  for (const Point& q : points_) sorted_[static_cast<std::size_t>(next[cellOf(q.p)]++)] = q;
}

int NearestGrid::Nearest(const glm::vec3& self) const {
  if (points_.empty()) return -1;
  // The asker's cell, or the nearest cell of the grid when it stands outside it.
  const int cx = std::clamp(static_cast<int>(std::floor((self.x - minX_) / cell_)), 0, columns_ - 1);
  const int cz = std::clamp(static_cast<int>(std::floor((self.z - minZ_) / cell_)), 0, rows_ - 1);
  int best = -1;
  float bestDistance = 0.0f;
  auto visit = [&](int x, int z) {
    const std::size_t c = static_cast<std::size_t>(z) * columns_ + x;
    for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
      const Point& q = sorted_[static_cast<std::size_t>(k)];
      const float d = glm::distance(self, q.p);
      if (best < 0 || d < bestDistance || (d == bestDistance && q.index < best)) {
        best = q.index;
        bestDistance = d;
      }
    }
  };
  for (int r = 0;; ++r) {
    const int x0 = cx - r, x1 = cx + r, z0 = cz - r, z1 = cz + r;
    for (int x = std::max(x0, 0); x <= std::min(x1, columns_ - 1); ++x) {
      if (z0 >= 0) visit(x, z0);
      if (z1 < rows_ && z1 != z0) visit(x, z1);
    }
    for (int z = std::max(z0 + 1, 0); z <= std::min(z1 - 1, rows_ - 1); ++z) {
      if (x0 >= 0) visit(x0, z);
      if (x1 < columns_ && x1 != x0) visit(x1, z);
    }
    // Every cell not yet visited lies beyond one of the block's open sides; the nearest such
    // side bounds how near any of their points can be (3D distance is never below the
    // ground distance). The margin covers the rounding of the distances compared.
    float bound = INFINITY;
    if (x0 > 0) bound = std::min(bound, self.x - (minX_ + static_cast<float>(x0) * cell_));
    if (x1 < columns_ - 1) bound = std::min(bound, minX_ + static_cast<float>(x1 + 1) * cell_ - self.x);
    if (z0 > 0) bound = std::min(bound, self.z - (minZ_ + static_cast<float>(z0) * cell_));
    if (z1 < rows_ - 1) bound = std::min(bound, minZ_ + static_cast<float>(z1 + 1) * cell_ - self.z);
    if (bound == INFINITY) return best;
    if (best >= 0 && bound > bestDistance * 1.0001f + 1e-4f) return best;
  }
}
