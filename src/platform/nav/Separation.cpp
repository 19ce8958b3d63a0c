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
  const bool sorted = way == Way::Sorted;
  cellItems_.resize(bodies.size());
  if (sorted) {
    sortedKeys_.resize(bodies.size());
    for (int b = 0; b < n; ++b)
      sortedKeys_[static_cast<std::size_t>(b)] =
          static_cast<std::uint64_t>(bodyCell_[static_cast<std::size_t>(b)]) << 32 | static_cast<std::uint32_t>(b);
    std::sort(sortedKeys_.begin(), sortedKeys_.end());
    sortedCell_.resize(bodies.size());
    sorted_.resize(bodies.size());
    for (std::size_t k = 0; k < bodies.size(); ++k) {
      cellItems_[k] = static_cast<int>(sortedKeys_[k] & 0xffffffffu);
      sortedCell_[k] = static_cast<int>(sortedKeys_[k] >> 32);
      sorted_[k] = bodies[static_cast<std::size_t>(cellItems_[k])];
    }
    // Where each taken cell's run of bodies starts and ends; the grid is left empty again below.
    if (runOf_.size() != static_cast<std::size_t>(cols_ * rows_)) runOf_.assign(static_cast<std::size_t>(cols_ * rows_), {0, 0});
    for (int k = 0; k < n;) {
      int end = k + 1;
      while (end < n && sortedCell_[static_cast<std::size_t>(end)] == sortedCell_[static_cast<std::size_t>(k)]) ++end;
      runOf_[static_cast<std::size_t>(sortedCell_[static_cast<std::size_t>(k)])] = {k, end};
      k = end;
    }
  } else {
    cellStart_.assign(static_cast<std::size_t>(cols_ * rows_ + 1), 0);
    for (int b = 0; b < n; ++b) ++cellStart_[static_cast<std::size_t>(bodyCell_[b] + 1)];
    for (int c = 0; c < cols_ * rows_; ++c) cellStart_[c + 1] += cellStart_[c];
    fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (int b = 0; b < n; ++b) cellItems_[static_cast<std::size_t>(fill_[bodyCell_[b]]++)] = b;
  }

  bool any = false;
  // Whether two bodies overlap more than allowed, and the gap between them.
  auto pressed = [](const SeparationBody& me, const SeparationBody& other, glm::vec2& d, float& dist2) {
    d = glm::vec2(me.x - other.x, me.z - other.z);
    const float reach = me.r + other.r;
    dist2 = glm::dot(d, d);
    return dist2 < reach * reach * (1.0f - kOverlapAllowed) * (1.0f - kOverlapAllowed);
  };
  // A pair that presses, each pair once, from its lower index b.
  auto part = [&](int b, int o, float reach, glm::vec2 d, float dist2) {
    float dist = std::sqrt(dist2);
    // The crowd's own resolution leaves a little overlap in any throng; take only what it missed.
    float overlap = reach * (1.0f - kOverlapAllowed) - dist;
    // Exactly on top of each other: apart along x, the lower index towards +x.
    glm::vec2 dir = dist > 1e-4f ? d / dist : glm::vec2(1.0f, 0.0f);
    push[static_cast<std::size_t>(b)] += dir * (overlap * 0.5f);
    push[static_cast<std::size_t>(o)] -= dir * (overlap * 0.5f);
    any = true;
  };
  glm::vec2 d;
  float dist2;
  for (int b = 0; b < n; ++b) {
    const SeparationBody& me = bodies[static_cast<std::size_t>(b)];
    const int cx = bodyCell_[b] % cols_, cz = bodyCell_[b] / cols_;
    const int x0 = std::max(cx - 1, 0), x1 = std::min(cx + 1, cols_ - 1);
    for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, rows_ - 1); ++z) {
      const int first = z * cols_ + x0, last = z * cols_ + x1;
      if (sorted) {
        // The bodies of a cell sit side by side, for the test that most of a throng fails.
        for (int c = first; c <= last; ++c) {
          const auto [from, to] = runOf_[static_cast<std::size_t>(c)];
          for (int k = from; k < to; ++k) {
            const int o = cellItems_[static_cast<std::size_t>(k)];
            const SeparationBody& other = sorted_[static_cast<std::size_t>(k)];
            if (o > b && pressed(me, other, d, dist2)) part(b, o, me.r + other.r, d, dist2);
          }
        }
        continue;
      }
      for (int k = cellStart_[first]; k < cellStart_[last + 1]; ++k) {
        const int o = cellItems_[static_cast<std::size_t>(k)];
        if (o > b && pressed(me, bodies[static_cast<std::size_t>(o)], d, dist2))
          part(b, o, me.r + bodies[static_cast<std::size_t>(o)].r, d, dist2);
      }
    }
  }
  if (sorted)
    for (int c : sortedCell_) runOf_[static_cast<std::size_t>(c)] = {0, 0};
  return any;
}
