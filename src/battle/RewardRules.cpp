#include "battle/RewardRules.h"

#include <cstdint>

#include "state/GameManager.h"

FloorReward RewardForFloor(int floor) {
  if (floor <= 199) return {1, 10, 0};
  if (floor <= 499) return {2, 5, 1};
  if (floor <= 999) return {3, 5, 2};
  if (floor <= 1499) return {4, 5, 3};
  if (floor <= 10000) return {5, 5, 4};
  return {0, 0, -1};
}

Ref<DataGoods> RollChest(const FloorReward& reward, const std::vector<std::string>& kinds, Rng& rng) {
  const int x = Roll(rng);
  if (reward.chestGrade < 0 || x > reward.chestChance || kinds.empty()) return nullptr;
  const int kind = rng.Range(0, static_cast<int>(kinds.size()));
  const std::string grade = std::to_string(reward.chestGrade);
  return std::make_shared<DataGoods>("宝箱", kinds[kind], true, 1, "宝箱" + grade, reward.chestGrade);
}

int TeamLevelNeed(int levelTeam) {
  int f = 1000;
  if (levelTeam <= 4) f = 5;
  else if (levelTeam <= 9) f = 10;
  else if (levelTeam <= 89) f = (levelTeam / 10) * 100;
  return levelTeam * f;
}

void UpdateTeamLefel(DataPlayer& p, int value) {
  if (p.levelTeam > 99) return;
  p.exp = SaturatingAdd(p.exp, value);
  const int need = TeamLevelNeed(p.levelTeam);
  if (p.exp >= need) {
    p.levelTeam += 1;
    p.exp -= need;
  }
}
