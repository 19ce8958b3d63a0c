// Ranks kept up to date as rows change, so that a player's rank and the top of the board
// cost a few tree steps instead of a sort of every row.
//
// The ranking rule is the game's: highest value first, and among equal values the row that
// was uploaded first comes first (rows are numbered in first-upload order). Team level and
// VIP level have small ranges, so they are kept as one bucket per value (its size counts
// the rows above a value; inside a bucket an order-statistic set of row numbers keeps the
// tie rule). Floors have no small range: one order-statistic tree over (floor, row).
#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <utility>
#include <vector>

namespace lb {

template <class K>
using OrderedSet = __gnu_pbds::tree<K, __gnu_pbds::null_type, std::less<K>, __gnu_pbds::rb_tree_tag,
                                    __gnu_pbds::tree_order_statistics_node_update>;

enum RankKey { kByLevel = 0, kByFloor = 1, kByVip = 2 };
inline constexpr int kRankKeys = 3;

struct RankValues {
  int level = 0;
  int floor = 0;
  int vip = 0;
  int Of(int key) const { return key == kByLevel ? level : key == kByFloor ? floor : vip; }
};

class RankIndex {
 public:
  RankIndex();
  void Clear();
  void Insert(std::uint32_t row, const RankValues& v);
  void Erase(std::uint32_t row, const RankValues& v);
  // 1-based rank of a row that is in the index with these values.
  std::uint64_t Rank(int key, std::uint32_t row, const RankValues& v) const;
  // The first n rows by one key, best first.
  std::vector<std::uint32_t> Top(int key, std::size_t n) const;
  std::size_t Size() const { return floors_.size(); }

 private:
  // One ordered set of rows per value in [lo, hi]; values outside are kept at the nearest end.
  struct Buckets {
    int lo = 0;
    int hi = 0;
    std::vector<OrderedSet<std::uint32_t>> sets;
    std::size_t Slot(int value) const;
    void Insert(std::uint32_t row, int value) { sets[Slot(value)].insert(row); }
    void Erase(std::uint32_t row, int value) { sets[Slot(value)].erase(row); }
    std::uint64_t Rank(std::uint32_t row, int value) const;
    std::vector<std::uint32_t> Top(std::size_t n) const;
  };
  Buckets levels_;
  Buckets vips_;
  OrderedSet<std::pair<std::int64_t, std::uint32_t>> floors_;  // (-floor, row): best first
};

}  // namespace lb
