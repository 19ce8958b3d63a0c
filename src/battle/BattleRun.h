// Fighting a floor without anyone watching: the headless simulator, the sweep, the win
// forecast, the battle tests and the benchmarks step the battle scene until one side is
// wiped out, and sum it up in one line.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/BattleContext.h"

class World;

struct FloorOutcome {
  bool decided = false;       // one side was wiped out within the time allowed
  std::string winner;         // "我军", "敌军", or "未分胜负" when not decided
  double seconds = 0.0;       // game time from the first step to the decision
  int alliesKilled = 0;       // allied units that died
  int enemiesKilled = 0;
  int silver = 0, exp = 0, chests = 0;  // the result panel's totals
  std::uint64_t hash = 0;     // of the final state: the player record and every unit left
  BattleStats stats;
};

// The headless cap of one fight, in game seconds: a fight still going then is undecided.
inline constexpr double kFightCapSeconds = 600.0;
inline constexpr float kFightStep = 1.0f / 60.0f;

// One battle in a world of its own, on the calling thread, stepped at the window's fixed step:
// these records (rewards are paid into them: hand it a snapshot to keep the originals), dice
// seeded with seed. Any thread may run one; a stop flag that turns true ends it undecided.
FloorOutcome FightAlone(BattleRecords records, std::uint64_t seed, double maxSeconds = kFightCapSeconds,
                        const std::atomic<bool>* stop = nullptr, float step = kFightStep);

// Steps a battle scene that is loaded (its first frame may or may not have run) with
// fixed steps of `step` seconds until a side's list is empty or `maxSeconds` of game time
// have passed. The grace time and the result panel are not waited for.
FloorOutcome FightFloor(World& world, float step, double maxSeconds);

// "winner=我军 seconds=41.3 kills=100/3 silver=100 exp=100 chests=9 hash=0123456789abcdef"
// (kills: enemies killed / allies killed).
std::string SummaryLine(const FloorOutcome& o);

// A hash of what a battle leaves: the player record it pays into, the pending chests, and
// each living unit's name, health and position (to 1/1000 of a unit), in list order.
std::uint64_t BattleStateHash(const World& world);
