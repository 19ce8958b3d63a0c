#include "RankIndex.h"

#include <algorithm>

#include "Upload.h"

namespace lb {

std::size_t RankIndex::Buckets::Slot(int value) const {
  return static_cast<std::size_t>(std::clamp(value, lo, hi) - lo);
}

std::uint64_t RankIndex::Buckets::Rank(std::uint32_t row, int value) const {
  const std::size_t slot = Slot(value);
  std::uint64_t above = 0;
  for (std::size_t s = slot + 1; s < sets.size(); ++s) above += sets[s].size();
  return above + sets[slot].order_of_key(row) + 1;
}

std::vector<std::uint32_t> RankIndex::Buckets::Top(std::size_t n) const {
  std::vector<std::uint32_t> out;
  for (std::size_t s = sets.size(); s-- > 0 && out.size() < n;)
    for (auto it = sets[s].begin(); it != sets[s].end() && out.size() < n; ++it) out.push_back(*it);
  return out;
}

RankIndex::RankIndex() { Clear(); }

void RankIndex::Clear() {
  levels_ = Buckets{kMinLevel, kMaxLevel, {}};
  levels_.sets.resize(static_cast<std::size_t>(kMaxLevel - kMinLevel + 1));
  vips_ = Buckets{kMinVip, kMaxVip, {}};
  vips_.sets.resize(static_cast<std::size_t>(kMaxVip - kMinVip + 1));
  floors_.clear();
}

void RankIndex::Insert(std::uint32_t row, const RankValues& v) {
  levels_.Insert(row, v.level);
  vips_.Insert(row, v.vip);
  floors_.insert({-static_cast<std::int64_t>(v.floor), row});
}

void RankIndex::Erase(std::uint32_t row, const RankValues& v) {
  levels_.Erase(row, v.level);
  vips_.Erase(row, v.vip);
  floors_.erase({-static_cast<std::int64_t>(v.floor), row});
}

std::uint64_t RankIndex::Rank(int key, std::uint32_t row, const RankValues& v) const {
  switch (key) {
    case kByLevel: return levels_.Rank(row, v.level);
    case kByVip: return vips_.Rank(row, v.vip);
    default: return floors_.order_of_key({-static_cast<std::int64_t>(v.floor), row}) + 1;
  }
}

std::vector<std::uint32_t> RankIndex::Top(int key, std::size_t n) const {
  if (key == kByLevel) return levels_.Top(n);
  if (key == kByVip) return vips_.Top(n);
  std::vector<std::uint32_t> out;
  for (auto it = floors_.begin(); it != floors_.end() && out.size() < n; ++it) out.push_back(it->second);
  return out;
}

}  // namespace lb
