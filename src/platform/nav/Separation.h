// Walkers' circles that overlap by more than the crowd leaves in any throng, and the push that
// parts each pair: half the overlap past what is allowed to each, along the line between them.
//
// Pairs are met in one fixed order: bodies by their cell of the grid (rows, then columns),
// within a cell by index. Each body's push adds its pairs' shares in that order, so the same
// bodies give the same bits whichever way the pairs were found.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <utility>
#include <vector>

struct SeparationBody {
  float x = 0, z = 0, r = 0;
};

class Separation {
 public:
  // Overlap of two circles left alone, as a share of their radii together.
  static constexpr float kOverlapAllowed = 0.1f;
  // Sorted: the bodies are sorted by cell, and only the cells they take are marked and cleared
  // again, so the floor's many empty cells cost nothing. Counted: they are counted into a grid
  // over the whole floor, the plain way, kept to check the sorted one against.
  enum class Way { Sorted, Counted };

  // Square cells of edge `cell` from (minX, minZ), cols by rows of them; a body off the grid
  // counts in the nearest edge cell. No two bodies whose radii are at most cell / 2 overlap
  // unless their cells touch.
  Separation(float minX, float minZ, float cell, int cols, int rows)
      : minX_(minX), minZ_(minZ), cell_(cell), cols_(cols), rows_(rows) {}

  // Sets push (one per body) to what parts them; false when no pair overlaps too much.
  bool Push(const std::vector<SeparationBody>& bodies, std::vector<glm::vec2>& push, Way way = Way::Sorted);

 private:
  float minX_, minZ_, cell_;
  int cols_, rows_;
  // Kept from call to call to spare allocations each step.
  std::vector<int> cellStart_, cellItems_, bodyCell_, fill_;
  std::vector<std::uint64_t> sortedKeys_;  // cell, then index, in one number
  std::vector<int> sortedCell_;            // the cell of each body in cellItems_
  std::vector<SeparationBody> sorted_;     // the bodies in cellItems_'s order
  std::vector<std::pair<int, int>> runOf_;  // per cell, its bodies in cellItems_; empty between calls
};
