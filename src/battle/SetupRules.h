// Where the units of a tower floor stand, how many there are and what the enemies are made
// of. Arena units on the ground plane y = 0; the allies face +z, the enemies -z.
#pragma once

#include <glm/vec3.hpp>

#include "state/Records.h"

// Soldiers a general's legion brings: level / 10 + 10.
int SoldierCount(int generalLevel);

// Place of soldier k of a legion whose general stands at (x, z): two rows of ten behind the
// general, five columns to each side, the general's own column left free.
glm::vec3 SoldierPosition(int x, int z, int k);

// The nine attribute totals of every enemy of floor L: health 10 L, attack 2 L, L for the
// other seven (stopping at the 32-bit limit on absurd floors).
ListRef<DataAttribute> EnemyAttributes(int floor);

// How many enemies a floor brings: 100 once the highest floor reaches 200, else 20 per
// general in the roster (deployed or not).
int EnemyCount(int highestFloor, int rosterSize);

// Enemies 0, 3, 6, ... are ranged (reach 4), the others melee (reach 2).
bool IsRangedEnemy(int i);
inline constexpr float kMeleeEnemyReach = 2.0f;
inline constexpr float kRangedEnemyReach = 4.0f;
inline constexpr float kEnemyAttackSpeed = 1.0f;

// Place of enemy i of n: one line at z = 15 centred on x = 0, or 80 on that line and the
// rest on a second line at z = 16 from x = -10.
glm::vec3 EnemyPosition(int i, int n);
