/*
 * Looks up a floor's reward, rolls its chest, and turns experience into team levels and back into
 * a total gained.
 */
#include "battle/RewardRules.h"

#include <algorithm>
#include <cstdint>

#include "state/GameManager.h"

FloorReward RewardForFloor(const Content& content, int floor) {
  // The first band that reaches the floor wins, so bands must stand in rising order of toFloor.
  for (const RewardBand& b : content.rewards)
    if (floor <= b.toFloor) return {b.reward, b.chestChance, b.chestGrade};
  return {0, 0, -1};
}

Ref<DataGoods> RollChest(const FloorReward& reward, const std::vector<std::string>& kinds, Rng& rng) {
  // Rolled before the early return, so a floor without chests uses up this draw too.
  const int x = Roll(rng);
  if (reward.chestGrade < 0 || x > reward.chestChance || kinds.empty()) return nullptr;
  const int kind = rng.Range(0, static_cast<int>(kinds.size()));
  const std::string grade = std::to_string(reward.chestGrade);
  return std::make_shared<DataGoods>("宝箱", kinds[kind], true, 1, "宝箱" + grade, reward.chestGrade);
}

int TeamLevelNeed(const Content& content, int levelTeam) {
  if (content.experience.empty()) return 0;
  const ExperienceStep* step = &content.experience.back();
  for (const ExperienceStep& s : content.experience)
    if (levelTeam <= s.toLevel) {
      step = &s;
      break;
    }
  // Integer division: with base 100 and perTen 20, level 25 needs 25 * (100 + 20 * 2) = 3500.
  return levelTeam * (step->base + step->perTen * (levelTeam / 10));
}

int ExperienceGained(const Content& content, int levelBefore, int expBefore, const DataPlayer& now) {
  long long gained = static_cast<long long>(now.exp) - expBefore;
  // Adds back what UpdateTeamLefel took off: from exp 90 with a need of 100, gaining 30 leaves exp
  // 20, and 20 - 90 + 100 = 30.
  for (int level = levelBefore; level < now.levelTeam; ++level) gained += TeamLevelNeed(content, level);
  return static_cast<int>(std::clamp<long long>(gained, 0, INT32_MAX));
}

void UpdateTeamLefel(const Content& content, DataPlayer& p, int value) {
  if (p.levelTeam > 99) return;
  p.exp = SaturatingAdd(p.exp, value);
  const int need = TeamLevelNeed(content, p.levelTeam);
  if (p.exp >= need) {
    p.levelTeam += 1;
    p.exp -= need;
  }
}
