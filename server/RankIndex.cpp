/*
 * Keeps, for each ranking key, a sorted set of words in which a smaller word means a better place,
 * so ranking becomes counting smaller words. RankIndex turns row values into words and applies
 * each change to the three sets; RankedWords stores them in blocks. The block contents, lasts_,
 * the Fenwick tree and size_ must agree after every change: Resized adjusts the tree when one
 * block grows or shrinks, and Rebuild redoes both side tables when the number of blocks changes.
 */
#include "RankIndex.h"

#include <algorithm>
#include <climits>

#include "Upload.h"

namespace lb {

void RankedWords::Assign(const std::vector<std::uint64_t>& sorted) {
  blocks_.clear();
  // Blocks start three quarters full, so the first changes do not split them at once.
  const std::size_t fill = std::max<std::size_t>(1, blockWords_ * 3 / 4);
  // With blocks of 1024 words the fill is 768, so 2000 words become blocks of 768, 768 and 464. An
  // empty input leaves no block at all.
  for (std::size_t at = 0; at < sorted.size(); at += fill) {
    std::vector<std::uint64_t>& b = blocks_.emplace_back();
    b.reserve(blockWords_);
    b.assign(sorted.begin() + static_cast<std::ptrdiff_t>(at),
             sorted.begin() + static_cast<std::ptrdiff_t>(std::min(sorted.size(), at + fill)));
  }
  size_ = sorted.size();
  Rebuild();
}

void RankedWords::Rebuild() {
  lasts_.resize(blocks_.size());
  for (std::size_t i = 0; i < blocks_.size(); ++i) lasts_[i] = blocks_[i].empty() ? 0 : blocks_[i].back();
  fenwick_.assign(blocks_.size() + 1, 0);
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    fenwick_[i + 1] += blocks_[i].size();
    // Adding the lowest set bit gives the parent node, so one pass builds the tree. Block sizes 3,
    // 5, 2 give nodes 3, 8, 2.
    const std::size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
    if (parent <= blocks_.size()) fenwick_[parent] += fenwick_[i + 1];
  }
}

void RankedWords::Resized(std::size_t block, long by) {
  // Visits just the nodes whose sums include this block. Valid only while the number of blocks is
  // unchanged.
  for (std::size_t i = block + 1; i < fenwick_.size(); i += i & (~i + 1))
    fenwick_[i] = static_cast<std::uint64_t>(static_cast<long>(fenwick_[i]) + by);
}

std::size_t RankedWords::BlockOf(std::uint64_t w) const {
  // The first block whose last word is not below w; past the end, the last block.
  auto it = std::lower_bound(lasts_.begin(), lasts_.end(), w);
  // Needs at least one block, which callers make sure of. With last words 10, 20, 30, the word 15
  // goes to the second block and 35 to the last, where it can be appended.
  if (it == lasts_.end()) return blocks_.size() - 1;
  return static_cast<std::size_t>(it - lasts_.begin());
}

void RankedWords::Insert(std::uint64_t w) {
  if (blocks_.empty()) {
    blocks_.emplace_back().reserve(blockWords_);
    // Gives the new block its entries in lasts_ and the tree, which the code below writes to.
    Rebuild();
  }
  if (blocks_.size() == 1 && blocks_[0].empty()) {
    blocks_[0].push_back(w);
    lasts_[0] = w;
    ++size_;
    Resized(0, 1);
    return;
  }
  const std::size_t i = BlockOf(w);
  std::vector<std::uint64_t>& b = blocks_[i];
  auto at = std::lower_bound(b.begin(), b.end(), w);
  // A word already present changes nothing, so the sizes stay true.
  if (at != b.end() && *at == w) return;
  b.insert(at, w);
  lasts_[i] = b.back();
  ++size_;
  if (b.size() < blockWords_) {
    Resized(i, 1);
    return;
  }
  // A full block is split in two halves.
  std::vector<std::uint64_t> upper;
  upper.reserve(blockWords_);
  upper.assign(b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2), b.end());
  b.resize(b.size() / 2);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(upper));
  // The blocks after the split have moved up by one, so the tree is redone; that also counts the
  // new word. The reference b must not be used after the insertion above, which may move the
  // blocks.
  Rebuild();
}

void RankedWords::Erase(std::uint64_t w) {
  if (size_ == 0) return;
  const std::size_t i = BlockOf(w);
  std::vector<std::uint64_t>& b = blocks_[i];
  auto at = std::lower_bound(b.begin(), b.end(), w);
  if (at == b.end() || *at != w) return;
  b.erase(at);
  --size_;
  // A lone block stays even when empty, while any other emptied block is removed so that each last
  // word is real.
  if (!b.empty() || blocks_.size() == 1) {
    lasts_[i] = b.empty() ? 0 : b.back();
    Resized(i, -1);
    return;
  }
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
  Rebuild();
}

std::uint64_t RankedWords::CountBelow(std::uint64_t w) const {
  if (size_ == 0) return 0;
  const std::size_t i = BlockOf(w);
  std::uint64_t before = 0;
  // Adds up the sizes of the blocks before i, whose words are all below w. For sizes 3, 5, 2 and i
  // = 2, node 2 alone gives 8. The word itself need not be in the set.
  for (std::size_t j = i; j > 0; j -= j & (~j + 1)) before += fenwick_[j];
  const std::vector<std::uint64_t>& b = blocks_[i];
  return before + static_cast<std::uint64_t>(std::lower_bound(b.begin(), b.end(), w) - b.begin());
}

bool RankedWords::AmongFirst(std::uint64_t w, std::size_t n) const {
  if (n == 0) return false;
  std::size_t before = 0;
  for (const auto& b : blocks_) {
    // The nth smallest word is in this block. With sizes 3 and 5 and n = 5, it is index 1 of the
    // second block, and w qualifies if it is no larger.
    if (before + b.size() >= n) return w <= b[n - before - 1];
    before += b.size();
  }
  return true;  // fewer than n words: every one is among them
}

std::vector<std::uint64_t> RankedWords::First(std::size_t n) const {
  std::vector<std::uint64_t> out;
  out.reserve(std::min(n, size_));
  for (const auto& b : blocks_)
    for (std::uint64_t w : b) {
      if (out.size() >= n) return out;
      out.push_back(w);
    }
  return out;
}

RankIndex::RankIndex(std::size_t blockWords) : keys_{RankedWords(blockWords), RankedWords(blockWords), RankedWords(blockWords)} {}

void RankIndex::Clear() {
  for (RankedWords& k : keys_) k.Assign({});
}

// Values outside their range rank as the nearest end of it (as uploads are checked to be).
std::uint64_t RankIndex::Word(int key, std::uint32_t row, const RankValues& v) {
  int value = v.Of(key);
  if (key == kByLevel) value = std::clamp(value, kMinLevel, kMaxLevel);
  if (key == kByVip) value = std::clamp(value, kMinVip, kMaxVip);
  // Keeps the subtraction below from overflowing an int.
  value = std::max(value, 0);
  // A value of 50 becomes 2147483597 in the high half, and a higher value gives a smaller word.
  // Equal values are then ordered by the row in the low half, so row 7 comes before row 9.
  const auto turned = static_cast<std::uint64_t>(INT_MAX - value);  // the highest value first
  return turned << 32 | row;
}

void RankIndex::Build(const std::vector<RankValues>& values) {
  std::vector<std::uint64_t> words(values.size());
  for (int key = 0; key < kRankKeys; ++key) {
    for (std::size_t i = 0; i < values.size(); ++i) words[i] = Word(key, static_cast<std::uint32_t>(i), values[i]);
    std::sort(words.begin(), words.end());
    // The row number makes every word distinct, as Assign requires.
    keys_[key].Assign(words);
  }
}

void RankIndex::Insert(std::uint32_t row, const RankValues& v) {
  for (int key = 0; key < kRankKeys; ++key) keys_[key].Insert(Word(key, row, v));
}

// The values in before must be the ones the row was indexed with. Otherwise Erase finds no such
// word, the old one stays, and the row is counted twice.
void RankIndex::Move(std::uint32_t row, const RankValues& before, const RankValues& after) {
  for (int key = 0; key < kRankKeys; ++key) {
    const std::uint64_t from = Word(key, row, before);
    const std::uint64_t to = Word(key, row, after);
    if (from == to) continue;
    keys_[key].Erase(from);
    keys_[key].Insert(to);
  }
}

std::uint64_t RankIndex::Rank(int key, std::uint32_t row, const RankValues& v) const {
  // Equal values still get different ranks, since their words differ by row.
  return keys_[key].CountBelow(Word(key, row, v)) + 1;
}

std::vector<std::uint32_t> RankIndex::Top(int key, std::size_t n) const {
  std::vector<std::uint32_t> out;
  for (std::uint64_t w : keys_[key].First(n)) out.push_back(static_cast<std::uint32_t>(w & 0xffffffffu));
  return out;
}

}  // namespace lb
