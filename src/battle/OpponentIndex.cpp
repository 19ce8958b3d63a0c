/*
 * Answers searches of one frame from a shared grid, and hands short lists straight to
 * ChaCtl::GetTarget.
 */
#include "battle/OpponentIndex.h"

namespace {
// Below this a pass over the list costs less than building the grid.
constexpr std::size_t kGridFrom = 16;
}  // namespace

UnitRef OpponentIndex::Nearest(const glm::vec3& self, const UnitList& list, std::int64_t frame) {
  if (linear || list.size() < kGridFrom) return ChaCtl::GetTarget(self, list);
  // A difference in one of these four means the grid's indices may no longer match the list, so it
  // is rebuilt first.
  if (frame != frame_ || list.size() != size_ || list.front() != first_ || list.back() != last_) {
    grid_.Build(
        list.size(), [&](std::size_t k) { return static_cast<bool>(list[k]); },
        [&](std::size_t k) { return list[k].Get()->Position(); });
    frame_ = frame;
    size_ = list.size();
    first_ = list.front();
    last_ = list.back();
  }
  const int i = grid_.Nearest(self);
  return i < 0 ? UnitRef() : list[static_cast<std::size_t>(i)];
}
