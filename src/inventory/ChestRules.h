// What a chest yields: a skill book or a piece of equipment of its kind, and the grade of
// that piece. The numbers are kept apart from the draws so that the chances shown to the
// player come from the very tables the rolls use.
//
// Draws, in this order for every opening: r in 1 .. n-1 (skill or equipment), then for
// equipment a in 1..100 and c in 1..110 (both always drawn, a first).
#pragma once

#include <array>
#include <string>

class Rng;

namespace inventory {

// The skill roll's bound n of a chest grade (0..4): a skill comes out when r == n - 1.
int SkillThreshold(int chestGrade);
bool RollGivesSkill(int chestGrade, int r);

// The VIP bonus of grade rolls: every two VIP levels move one chance in 110.
inline int VipStep(int vip) { return vip / 2; }

// The grade of the piece from the two grade draws.
int EquipGradeFromRolls(int chestGrade, int a, int c, int vip);

// The draws themselves: whether a skill book comes out (r), and the piece's grade (a, c).
bool RollSkill(int chestGrade, Rng& rng);
int RollEquipGrade(int chestGrade, int vip, Rng& rng);

// The chance of each result grade, in percent, for a chest of that grade at a VIP level;
// counted over every pair of draws, so it is exactly what the rolls do.
std::array<double, 5> EquipGradeChances(int chestGrade, int vip);
// The chance of a skill book, in percent.
double SkillChance(int chestGrade);

// One line of the chances panel: "宝箱2: 技能书 0.17%  D 49.9%  C 29.9%  B 19.9%".
std::string ChestChanceText(int chestGrade, int vip);

// Whether a chest record can be opened: a grade 0..4, a kind of the catalogue, and at least
// one chest in the entry (a damaged record of none must not yield anything).
bool ChestOpenable(int chestGrade, int amount, bool kindKnown);

// A percentage for the player: at most two decimals, no trailing zeros ("0.91%", "49%").
std::string PercentText(double percent);

}  // namespace inventory
