/*
 * Holds the arithmetic behind prices, level and grade changes, point distribution and the hints on
 * what a unit can buy. A distribution is copied out of the record, changed one point at a time and
 * written back by ConfirmPoints, so the record stays as it was until then.
 */
#include "roster/UpgradeRules.h"

#include <cassert>

#include "state/Int32.h"

int LevelUpMultiplier(int level) {
  if (level <= 4) return 1;
  if (level <= 19) return 10;
  if (level <= 39) return 20;
  if (level <= 59) return 30;
  if (level <= 79) return 40;
  if (level <= 999) return 50;
  return 0;
}

// The whole level is multiplied, so the price jumps at a step: level 4 costs 4, level 5 costs 50,
// level 19 costs 190 and level 20 costs 400.
int LevelUpPrice(int level) { return Mul32(level, LevelUpMultiplier(level)); }

bool CanLevelUp(int level, int levelTeam) { return level < levelTeam; }

void LevelUpGeneral(DataCha& g) {
  g.level = Add32(g.level, 1);
  g.剩余点数 = Add32(g.剩余点数, kPointsPerLevel);
}

void LevelUpLegion(DataCha& l) { l.level = Add32(l.level, 1); }

int GradeUpMoney(int grade) { return Add32(Mul32(grade, 100000), 100000); }
int GradeUpGem(int grade) { return Add32(Mul32(grade, 100), 100); }
bool CanGradeUp(int grade) { return grade < kMaxGrade; }

void GradeUpLegion(DataCha& l) {
  l.品阶 = Add32(l.品阶, 1);
  // Uses the grade already raised: going from 0 to 1 gives factor 2, so a baseHP of 30 makes a
  // growth of 60. Starting from the base values keeps grades from compounding.
  const int factor = Add32(l.品阶, 1);
  l.currentHP成长 = Mul32(l.baseHP, factor);
  l.currentAT成长 = Mul32(l.baseAT, factor);
  l.currentDF成长 = Mul32(l.baseDF, factor);
}

int& PendingPoints::Row(int row) {
  assert(row >= 0 && row < kPointRows);
  return row == 0 ? 体质 : row == 1 ? 力量 : 耐力;
}
// Reuses the non-const lookup, which only selects a field; the result is returned by value, so the
// const object is not changed.
int PendingPoints::Row(int row) const { return const_cast<PendingPoints&>(*this).Row(row); }

PendingPoints StartDistribution(const DataCha& g) {
  PendingPoints p;
  p.可分配点数 = g.剩余点数;
  return p;
}

bool AddPendingPoint(PendingPoints& p, int row) {
  if (p.可分配点数 <= 0) return false;
  p.Row(row) = Add32(p.Row(row), 1);
  p.可分配点数 -= 1;
  return true;
}

bool SubtractPendingPoint(PendingPoints& p, int row) {
  if (p.Row(row) <= 0) return false;
  p.Row(row) -= 1;
  p.可分配点数 = Add32(p.可分配点数, 1);
  return true;
}

// Does not clear p. The caller must start a new distribution, or a second confirm would add the
// same points again.
void ConfirmPoints(DataCha& g, const PendingPoints& p) {
  g.体质 = Add32(g.体质, p.体质);
  g.力量 = Add32(g.力量, p.力量);
  g.耐力 = Add32(g.耐力, p.耐力);
  // Pending points were already taken off here: 5 unspent with 2 assigned leaves 3.
  g.剩余点数 = p.可分配点数;
}

int CommittedPoints(const DataCha& g, int row) {
  assert(row >= 0 && row < kPointRows);
  return row == 0 ? g.体质 : row == 1 ? g.力量 : g.耐力;
}

std::string PointRowText(int row, int value) {
  static const char* labels[kPointRows] = {"体质    ", "力量    ", "耐力    "};
  assert(row >= 0 && row < kPointRows);
  return labels[row] + std::to_string(value);
}

std::string RemainingPointsText(int points) { return "剩余点数:" + std::to_string(points); }
std::string LevelUpMoneyText(int price) { return "需银两: " + std::to_string(price); }

UnitDots GeneralDots(const DataCha& general, const DataPlayer& player) {
  UnitDots d;
  d.points = general.剩余点数 > 0;
  d.levelUp = CanLevelUp(general.level, player.levelTeam) && player.money >= LevelUpPrice(general.level);
  return d;
}

UnitDots LegionDots(const DataCha& legion, const DataPlayer& player) {
  UnitDots d;
  d.levelUp = CanLevelUp(legion.level, player.levelTeam) && player.money >= LevelUpPrice(legion.level);
  // At grade 4 both grade flags keep their default false, however rich the player is.
  if (CanGradeUp(legion.品阶)) {
    d.gradeMoney = player.money >= GradeUpMoney(legion.品阶);
    d.gradeGem = player.gem >= GradeUpGem(legion.品阶);
  }
  return d;
}
