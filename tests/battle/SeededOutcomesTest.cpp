// Seeded fights pinned to what they gave when these lines were written: the summary (winner,
// length, kills, pay and the hash of every unit's health and place at the end) and the
// statistics of each. Any change to how a battle is stepped (the engine's passes, the crowd,
// the order of anything) that alters a single roll, hit or position shows here, however
// fast the new step is. A change that alters the battle on purpose re-pins these lines.
#include <gtest/gtest.h>

#include "battle/BattleRun.h"
#include "support/TrialRecords.h"

namespace {

struct Case {
  TrialArmy army;
  int floor;
  std::uint64_t seed;
  double capSeconds;
  const char* summary;
  std::uint64_t statsHash;
};

std::uint64_t Fnv(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : s) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

// A general alone losing floor 1; small formations winning; the full floor of 205 units; a
// floor the full formation cannot finish within the cap.
const Case kCases[] = {
    {{1, 1, false}, 1, 1, kFightCapSeconds,
     "winner=敌军 seconds=18.42 kills=14/1 silver=14 exp=14 chests=1 hash=e70f2ee698d4bc41", 17985398630628007408ull},
    {{2, 10, true}, 5, 2, kFightCapSeconds,
     "winner=我军 seconds=23.37 kills=40/0 silver=40 exp=40 chests=2 hash=84a8c212a2d2da48", 14219871378893293168ull},
    {{3, 30, true}, 20, 3, kFightCapSeconds,
     "winner=我军 seconds=22.42 kills=60/1 silver=60 exp=60 chests=2 hash=c57313b1dc95b240", 17494179994868190201ull},
    {{5, 100, true}, 1, 4, kFightCapSeconds,
     "winner=我军 seconds=9.08 kills=100/0 silver=100 exp=100 chests=15 hash=a9b1c6e7efc209ac", 11184017488958945239ull},
    {{5, 100, true}, 100, 5, 10.0,
     "winner=未分胜负 seconds=10.00 kills=0/9 silver=0 exp=0 chests=0 hash=9d0287f98db66a05", 12507455478178854430ull},
};

TEST(SeededOutcomes, FightsGiveWhatTheyGaveWhenPinned) {
  for (const Case& c : kCases) {
    DataManager dm;
    const FloorOutcome o = FightAlone(TrialRecords(dm, c.army, c.floor), c.seed, c.capSeconds);
    EXPECT_EQ(SummaryLine(o), c.summary) << "floor " << c.floor << " seed " << c.seed;
    EXPECT_EQ(Fnv(StatsJson(o.stats)), c.statsHash)
        << "floor " << c.floor << " seed " << c.seed << ": " << StatsJson(o.stats);
  }
}

}  // namespace
