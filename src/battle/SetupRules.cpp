/*
 * Works out unit counts, positions and enemy attributes by plain arithmetic, keeping no state
 * between calls.
 */
#include "battle/SetupRules.h"

#include <algorithm>
#include <cstdint>
#include <limits>

int SoldierCount(const SoldierRule& rule, int generalLevel) { return generalLevel / rule.perLevels + rule.base; }

glm::vec3 SoldierPosition(int x, int z, int k) {
  int column = k <= 9 ? x + k - 5 : x + k - 15;
  // Skips the general's column: with x = 0, k = 4 stays at -1, while k = 5 moves from 0 to 1 and k
  // = 9 from 4 to 5.
  if (column >= x) column += 1;
  const int row = k <= 9 ? z - 1 : z - 2;
  return {static_cast<float>(column), 0.0f, static_cast<float>(row)};
}

ListRef<DataAttribute> EnemyAttributes(const EnemyRules& rules, int floor) {
  // Multiplied in 64 bits, so a product too large for int reaches the clamp intact.
  auto scaled = [floor](std::int64_t factor) {
    return static_cast<int>(std::clamp<std::int64_t>(factor * floor, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
  };
  auto list = MakeList<DataAttribute>();
  for (int j = 0; j < 9; ++j) list->push_back(std::make_shared<DataAttribute>(j, scaled(rules.perFloor[static_cast<std::size_t>(j)])));
  return list;
}

int EnemyCount(const EnemyRules& rules, int highestFloor, int rosterSize) {
  return highestFloor >= rules.fullFromFloor ? rules.fullCount : rules.perRosterEntry * rosterSize;
}

bool IsRangedEnemy(const EnemyRules& rules, int i) { return i % rules.rangedEvery == 0; }

glm::vec3 EnemyPosition(int i, int n) {
  // n / 2 rounds down: 5 enemies stand at x = -2 to 2, 4 at -2 to 1.
  if (n <= 80) return {static_cast<float>(i - n / 2), 0.0f, 15.0f};
  if (i <= 79) return {static_cast<float>(i - 40), 0.0f, 15.0f};
  return {static_cast<float>(i - 90), 0.0f, 16.0f};
}
