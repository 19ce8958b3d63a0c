// Where the units of a tower floor stand, how many there are and what the enemies are made
// of. Arena units on the ground plane y = 0; the allies face +z, the enemies -z.
#pragma once

#include <glm/vec3.hpp>

#include "state/Content.h"
#include "state/Records.h"

// Soldiers a general's legion brings: level / per_levels + base (level / 10 + 10).
int SoldierCount(const SoldierRule& rule, int generalLevel);

// Place of soldier k of a legion whose general stands at (x, z): two rows of ten behind the
// general, five columns to each side, the general's own column left free.
glm::vec3 SoldierPosition(int x, int z, int k);

// The nine attribute totals of every enemy of floor L: each attribute's figure per floor
// times L (stopping at the 32-bit limit on absurd floors).
ListRef<DataAttribute> EnemyAttributes(const EnemyRules& rules, int floor);

// How many enemies a floor brings: the full count once the highest floor reaches the
// content's floor for it, else so many per general in the roster (deployed or not).
int EnemyCount(const EnemyRules& rules, int highestFloor, int rosterSize);

// Enemies 0, n, 2n, ... are ranged (n = the content's ranged_every), the others melee.
bool IsRangedEnemy(const EnemyRules& rules, int i);

// Place of enemy i of n: one line at z = 15 centred on x = 0, or 80 on that line and the
// rest on a second line at z = 16 from x = -10.
glm::vec3 EnemyPosition(int i, int n);
