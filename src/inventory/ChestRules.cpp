/*
 * Decides chest results from fixed tables and turns the same tables into the percentages shown to
 * the player. The roll functions draw numbers and pass them to pure functions, which
 * EquipGradeChances also calls for each possible pair of draws. A change to a threshold or grade
 * band therefore reaches both the rolls and the displayed text.
 */
#include "inventory/ChestRules.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Random.h"

namespace inventory {

namespace {
// Indexed by chest grade. Each is an exclusive bound, so 10001 means one chance in 10000 (0.01%)
// and 101 one in 100 (1%).
constexpr int kSkillThresholds[5] = {10001, 801, 601, 301, 101};
const char* kGradeLetters[5] = {"D", "C", "B", "A", "S"};
}  // namespace

bool ChestOpenable(int chestGrade, int amount, bool kindKnown) {
  return kindKnown && amount >= 1 && chestGrade >= 0 && chestGrade <= 4;
}

int SkillThreshold(int chestGrade) { return kSkillThresholds[chestGrade < 0 ? 0 : chestGrade > 4 ? 4 : chestGrade]; }

bool RollGivesSkill(int chestGrade, int r) { return r == SkillThreshold(chestGrade) - 1; }

// Grade 4 shifts every band down by e, so what D loses goes to S and the middle bands keep their
// widths. At VIP 10, e is 5: D needs c <= 44 instead of 49, and S comes from 105 to 110, six
// values instead of one.
int EquipGradeFromRolls(int chestGrade, int a, int c, int vip) {
  const int e = VipStep(vip);
  switch (chestGrade) {
    case 1:
      return a <= 70 ? 0 : 1;
    case 2:
      return a <= 49 ? 0 : a <= 79 ? 1 : 2;
    case 3:
      return a <= 49 ? 0 : a <= 74 ? 1 : a <= 89 ? 2 : 3;
    case 4:
      if (c <= 49 - e) return 0;
      if (c <= 79 - e) return 1;
      if (c <= 99 - e) return 2;
      if (c <= 109 - e) return 3;
      return 4;
    default:
      return 0;
  }
}

bool RollSkill(int chestGrade, Rng& rng) { return RollGivesSkill(chestGrade, rng.Range(1, SkillThreshold(chestGrade))); }

int RollEquipGrade(int chestGrade, int vip, Rng& rng) {
  // Separate statements fix the order of the draws; as arguments of one call their order would be
  // unspecified.
  const int a = rng.Range(1, 101);
  const int c = rng.Range(1, 111);
  return EquipGradeFromRolls(chestGrade, a, c, vip);
}

std::array<double, 5> EquipGradeChances(int chestGrade, int vip) {
  std::array<double, 5> counts{};
  // a and c are independent; grades 1-3 read only a and grade 4 only c, so one of the two
  // loops decides and the other just multiplies.
  for (int a = 1; a <= 100; ++a)
    for (int c = 1; c <= 110; ++c) counts[EquipGradeFromRolls(chestGrade, a, c, vip)] += 1;
  // The grades share what the skill book leaves over. For chest grade 1 the book takes 0.125,
  // leaving 99.875, of which D gets 70 in 100, about 69.91.
  const double equip = 100.0 - SkillChance(chestGrade);
  for (double& v : counts) v = v / (100.0 * 110.0) * equip;
  return counts;
}

double SkillChance(int chestGrade) { return 100.0 / (SkillThreshold(chestGrade) - 1); }

std::string PercentText(double percent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", std::round(percent * 100.0) / 100.0);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The point stops the zero stripping, so "100.00" becomes "100." and then "100", keeping its own
  // zeros.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s + "%";
}

std::string ChestChanceText(int chestGrade, int vip) {
  std::string line = "宝箱" + std::to_string(chestGrade) + ": 技能书 " + PercentText(SkillChance(chestGrade));
  const auto chances = EquipGradeChances(chestGrade, vip);
  for (int g = 0; g < 5; ++g)
    if (chances[g] > 0) line += std::string("  ") + kGradeLetters[g] + " " + PercentText(chances[g]);
  return line;
}

}  // namespace inventory
