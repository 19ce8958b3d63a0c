// What a killed enemy pays, by the floor being fought, and how team experience raises the
// team level; the figures are the content's.
#pragma once

#include <string>
#include <vector>

#include "battle/BattleRandom.h"
#include "state/Content.h"
#include "state/Records.h"

struct FloorReward {
  int reward = 0;       // silver and team experience alike
  int chestChance = 0;  // percent
  int chestGrade = -1;  // -1: no chest on this floor
};

FloorReward RewardForFloor(const Content& content, int floor);

// Rolls for a chest; on success draws its kind from kinds and returns the chest record.
// Null when the roll misses (or there are no kinds to draw from).
Ref<DataGoods> RollChest(const FloorReward& reward, const std::vector<std::string>& kinds, Rng& rng);

// The experience a team level needs for the next one.
int TeamLevelNeed(const Content& content, int levelTeam);

// Adds experience to the player and raises the team level by at most one; nothing once the
// team level is above 99.
void UpdateTeamLefel(const Content& content, DataPlayer& player, int value);
// The experience really gained between (levelBefore, expBefore) and the player now: what the
// levels passed needed plus the change of exp. Kills at the top team level gain none.
int ExperienceGained(const Content& content, int levelBefore, int expBefore, const DataPlayer& now);
