// Ranks kept up to date as rows change, so that a player's rank and the top of the board
// cost a few steps instead of a sort of every row.
//
// The ranking rule is the game's: highest value first, and among equal values the row that
// was uploaded first comes first (rows are numbered in first-upload order). Each key keeps
// one 64-bit word per row, (the value turned so the highest sorts first, row number), in
// sorted blocks of a bounded size, with a Fenwick tree over the blocks' sizes for ranks: 8
// bytes a row and key, a change moves at most one block's words, and the whole index is built
// at start from three sorts.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace lb {

enum RankKey { kByLevel = 0, kByFloor = 1, kByVip = 2 };
inline constexpr int kRankKeys = 3;

struct RankValues {
  int level = 0;
  int floor = 0;
  int vip = 0;
  int Of(int key) const { return key == kByLevel ? level : key == kByFloor ? floor : vip; }
};

// An order-statistic set of distinct 64-bit words.
class RankedWords {
 public:
  explicit RankedWords(std::size_t blockWords = 1024) : blockWords_(blockWords < 4 ? 4 : blockWords) {}
  // Replaces the contents with these words, which must be sorted and distinct.
  void Assign(const std::vector<std::uint64_t>& sorted);
  void Insert(std::uint64_t w);
  void Erase(std::uint64_t w);
  // How many words are smaller than w.
  std::uint64_t CountBelow(std::uint64_t w) const;
  // Whether w, which is in the set, is among its n smallest words.
  bool AmongFirst(std::uint64_t w, std::size_t n) const;
  // The n smallest words, smallest first.
  std::vector<std::uint64_t> First(std::size_t n) const;
  std::size_t Size() const { return size_; }

 private:
  std::size_t BlockOf(std::uint64_t w) const;  // the block w belongs in
  void Resized(std::size_t block, long by);
  void Rebuild();  // the block sizes' tree, after blocks came or went

  std::size_t blockWords_;
  std::vector<std::vector<std::uint64_t>> blocks_;  // never empty ones, except a lone first
  std::vector<std::uint64_t> lasts_;                // each block's last word, searched without visiting the blocks
  std::vector<std::uint64_t> fenwick_;              // sizes of the blocks, 1-based
  std::size_t size_ = 0;
};

class RankIndex {
 public:
  explicit RankIndex(std::size_t blockWords = 1024);
  void Clear();
  // Replaces the contents with rows 0..values.size()-1 of these values, in bulk.
  void Build(const std::vector<RankValues>& values);
  void Insert(std::uint32_t row, const RankValues& v);
  // A row's values changed from before to after: only the keys whose value changed move.
  void Move(std::uint32_t row, const RankValues& before, const RankValues& after);
  // Whether the row, in the index with these values, is among the first n by the key.
  bool AmongFirst(int key, std::uint32_t row, const RankValues& v, std::size_t n) const {
    return keys_[key].AmongFirst(Word(key, row, v), n);
  }
  // 1-based rank of a row that is in the index with these values.
  std::uint64_t Rank(int key, std::uint32_t row, const RankValues& v) const;
  // The first n rows by one key, best first.
  std::vector<std::uint32_t> Top(int key, std::size_t n) const;
  std::size_t Size() const { return keys_[0].Size(); }

 private:
  static std::uint64_t Word(int key, std::uint32_t row, const RankValues& v);
  RankedWords keys_[kRankKeys];
};

}  // namespace lb
