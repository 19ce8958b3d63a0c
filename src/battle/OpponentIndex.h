// The nearest-unit search over one side's list for every unit of the other side. The grid
// is built at the first search of a frame and built again whenever the list has changed
// since (a death takes a unit out of it): units move only between the units' own frames,
// so within a frame the grid holds the positions a pass over the list would read.
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "battle/ChaCtl.h"
#include "battle/TargetRules.h"

class OpponentIndex {
 public:
  // The nearest unit of the list (ties: the earlier one), or none; the same as
  // ChaCtl::GetTarget(self, list). frame is the world's frame count.
  UnitRef Nearest(const glm::vec3& self, const UnitList& list, std::int64_t frame);

  // Searches by a pass over the list instead (to compare the two).
  bool linear = false;

 private:
  NearestGrid grid_;
  std::int64_t frame_ = -1;
  std::size_t size_ = 0;
  UnitRef first_, last_;
};
