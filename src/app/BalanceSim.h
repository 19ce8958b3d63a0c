// The balance tool: a new game played headless by a named policy of player choices, through
// the real rules and the real battle, with its progress over play time written as a table
// and a chart.
//
//   legions --simulate POLICY --hours H --seed S --out DIR    ->  DIR/progress.csv, DIR/progress.png
//   legions --simulate list                                   ->  the policies, one a line
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct GameOptions;

// What a kind of player does between fights.
struct BalancePolicy {
  std::string name;
  std::string about;
  int pointsRow = -1;         // where unspent points go: 0 constitution, 1 strength, 2 endurance, -1 spread evenly, -2 nowhere
  bool equip = true;          // opens the chests won and wears what beats what is worn
  bool upgrade = true;        // levels generals and legions up whenever silver allows
  bool gradeUp = true;        // raises legions' grade whenever silver and gems allow
  int videosPerDay = 20;      // rewarded videos watched a day (50 gems each)
  int speed = 4;              // battle speed: 1, 2 or 4
  double hoursPerDay = 2.0;   // play time a day, which sets how often the daily videos come
};

const std::vector<BalancePolicy>& BalancePolicies();

// Plays `hours` of play time of a new game in `base`'s configuration (its data folder is made
// inside outDir and removed after) and writes outDir/progress.csv and progress.png. Returns
// the exit code: 0, or 2 for an unknown policy or bad arguments (with the reason on err).
int RunBalanceSimulation(const GameOptions& base, const std::string& policy, double hours, std::uint64_t seed,
                         const std::string& outDir, std::ostream& out, std::ostream& err);
