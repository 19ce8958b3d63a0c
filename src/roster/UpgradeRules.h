// Levelling, grades and points of generals and legions.
//
// These rules change records only; paying and the tip line are the caller's. Levels are
// capped by the team level: a unit may level up only while it is below it.
#pragma once

#include <string>

#include "state/Records.h"

// Silver for the next level: level x a step that grows with the level (1, 10, 20, 30, 40, 50)
// and is 0 from level 1000 on. Generals and legions share it.
int LevelUpMultiplier(int level);
int LevelUpPrice(int level);
bool CanLevelUp(int level, int levelTeam);

inline constexpr int kPointsPerLevel = 5;
// A general's next level: one level and five unspent points.
void LevelUpGeneral(DataCha& general);
void LevelUpLegion(DataCha& legion);

// Grade-up price from the current grade g: (g + 1) x 100000 silver or (g + 1) x 100 gems.
int GradeUpMoney(int grade);
int GradeUpGem(int grade);
inline constexpr int kMaxGrade = 4;
// Whether the grade-up buttons are offered (grades 0 to 3).
bool CanGradeUp(int grade);
// One grade higher, and current growth = template growth x (grade + 1).
void GradeUpLegion(DataCha& legion);

// A point distribution not yet confirmed: pending points on constitution, strength and
// endurance (rows 0, 1, 2) and the points still free to hand out.
struct PendingPoints {
  int 体质 = 0;
  int 力量 = 0;
  int 耐力 = 0;
  int 可分配点数 = 0;

  int& Row(int row);
  int Row(int row) const;
  bool Any() const { return 体质 != 0 || 力量 != 0 || 耐力 != 0; }
};
inline constexpr int kPointRows = 3;

// Starts a distribution for the general: nothing pending, all unspent points free.
PendingPoints StartDistribution(const DataCha& general);
// One point onto a row, while any is free. Returns whether it moved.
bool AddPendingPoint(PendingPoints& p, int row);
// One point back off a row, while the row has any pending. Returns whether it moved.
bool SubtractPendingPoint(PendingPoints& p, int row);
// Commits the pending points for good; the free ones stay unspent.
void ConfirmPoints(DataCha& general, const PendingPoints& p);
// The committed value of a row.
int CommittedPoints(const DataCha& general, int row);
// "体质    3": the row's label, four spaces and a value.
std::string PointRowText(int row, int value);
std::string RemainingPointsText(int points);  // 剩余点数:5
std::string LevelUpMoneyText(int price);       // 需银两: 50

// What one general or legion offers the player right now. Legions have no points to spend.
struct UnitDots {
  bool points = false;      // unspent stat points
  bool levelUp = false;     // below the team level, and the silver for the next level is there
  bool gradeMoney = false;  // a legion below the top grade, its grade-up payable in silver
  bool gradeGem = false;    // ... payable in gems
  bool Any() const { return points || levelUp || gradeMoney || gradeGem; }
};
UnitDots GeneralDots(const DataCha& general, const DataPlayer& player);
UnitDots LegionDots(const DataCha& legion, const DataPlayer& player);
