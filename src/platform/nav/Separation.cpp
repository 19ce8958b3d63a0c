#include "platform/nav/Separation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>

bool Separation::Push(const std::vector<SeparationBody>& bodies, std::vector<glm::vec2>& push, Way way) {
  const int n = static_cast<int>(bodies.size());
  push.assign(bodies.size(), glm::vec2(0.0f));
  bodyCell_.resize(bodies.size());
  for (int b = 0; b < n; ++b) {
    const SeparationBody& body = bodies[static_cast<std::size_t>(b)];
    const int cx = std::clamp(static_cast<int>(std::floor((body.x - minX_) / cell_)), 0, cols_ - 1);
    const int cz = std::clamp(static_cast<int>(std::floor((body.z - minZ_) / cell_)), 0, rows_ - 1);
    bodyCell_[static_cast<std::size_t>(b)] = cz * cols_ + cx;
  }
  // Bodies in cell order, and by index within a cell: sorted, or counted into the grid.
  const bool sorted = way == Way::Sorted || (way == Way::Best && n <= kFewBodies);
  cellItems_.resize(bodies.size());
  if (sorted) {
    for (int b = 0; b < n; ++b) cellItems_[static_cast<std::size_t>(b)] = b;
    std::sort(cellItems_.begin(), cellItems_.end(), [&](int a, int b) {
      return bodyCell_[a] != bodyCell_[b] ? bodyCell_[a] < bodyCell_[b] : a < b;
    });
  } else {
    cellStart_.assign(static_cast<std::size_t>(cols_ * rows_ + 1), 0);
    for (int b = 0; b < n; ++b) ++cellStart_[static_cast<std::size_t>(bodyCell_[b] + 1)];
    for (int c = 0; c < cols_ * rows_; ++c) cellStart_[c + 1] += cellStart_[c];
    fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (int b = 0; b < n; ++b) cellItems_[static_cast<std::size_t>(fill_[bodyCell_[b]]++)] = b;
  }

  bool any = false;
  auto meet = [&](int b, int o) {
    if (o <= b) return;  // each pair once, from its lower index
    const SeparationBody& me = bodies[static_cast<std::size_t>(b)];
    const SeparationBody& other = bodies[static_cast<std::size_t>(o)];
    glm::vec2 d(me.x - other.x, me.z - other.z);
    float reach = me.r + other.r;
    float dist2 = glm::dot(d, d);
    if (dist2 >= reach * reach * (1.0f - kOverlapAllowed) * (1.0f - kOverlapAllowed)) return;
    float dist = std::sqrt(dist2);
    // The crowd's own resolution leaves a little overlap in any throng; take only what it missed.
    float overlap = reach * (1.0f - kOverlapAllowed) - dist;
    // Exactly on top of each other: apart along x, the lower index towards +x.
    glm::vec2 dir = dist > 1e-4f ? d / dist : glm::vec2(1.0f, 0.0f);
    push[static_cast<std::size_t>(b)] += dir * (overlap * 0.5f);
    push[static_cast<std::size_t>(o)] -= dir * (overlap * 0.5f);
    any = true;
  };
  for (int b = 0; b < n; ++b) {
    const int cx = bodyCell_[b] % cols_, cz = bodyCell_[b] / cols_;
    if (sorted) {
      // The neighbouring cells' bodies, in the order the grid hands them over.
      for (int o : cellItems_)
        if (std::abs(bodyCell_[o] % cols_ - cx) <= 1 && std::abs(bodyCell_[o] / cols_ - cz) <= 1) meet(b, o);
      continue;
    }
    for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, rows_ - 1); ++z)
      for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, cols_ - 1); ++x) {
        const int c = z * cols_ + x;
        for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) meet(b, cellItems_[static_cast<std::size_t>(k)]);
      }
  }
  return any;
}
