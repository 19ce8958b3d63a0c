// The numbers of the item screens and the workshop: attribute base values, enhance, refine
// and enchant prices and rolls. Pure functions of the record and of the drawn values, so
// the chances shown to the player come from the tables the rolls use.
//
// Grades, qualities and attribute indexes of a damaged record are held to their ranges
// (0..4, 0..4, and the three attribute groups) rather than read out of a table.
#pragma once

#include <array>
#include <string>

#include "state/Records.h"

class Rng;

namespace inventory {

inline constexpr int kMaxItemLevel = 100;

// What one point of level is worth for an attribute, grade and quality.
int GetEquipAttributeBase品质(int attributeIndex, int 品阶, int 品质);
// The main value: level x (grade base + quality base), held within int range.
int ItemAttribute(const DataGoods& g);

// --- enhance -----------------------------------------------------------------------------
// level x m x (grade + 1), with m from 1 (level up to 4) to 10 (level 80 on).
int EnhanceCost(int level, int 品阶);

// --- refine ------------------------------------------------------------------------------
int RefineMoneyCost(int 品阶);  // 50, 100, ... 250 for D .. S
int RefineGemCost(int 品阶);    // 1 .. 5
inline constexpr int kRefineMoneyTopQuality = 2;  // the money refine stops above this
inline constexpr int kRefineGemTopQuality = 3;    // the gem refine stops above this
// The candidate quality of a money draw a in 1..100 and of a gem draw a in 1..110.
int RefineMoneyQuality(int a);
int RefineGemQuality(int a, int vip);
// Chance of each candidate quality, in percent.
int RollRefineMoney(Rng& rng);           // draws a in 1..100
int RollRefineGem(int vip, Rng& rng);    // draws a in 1..110
std::array<double, 5> RefineMoneyChances();
std::array<double, 5> RefineGemChances(int vip);
// "D 84% C 10% B 5% A 1%": the candidates above the item's quality are the ones that
// improve it.
std::string RefineChanceText(const std::array<double, 5>& chances);

// --- enchant -----------------------------------------------------------------------------
int EnchantCost(int 品阶);  // 50 .. 250
// How many places an enchant fills at most: grade + 1.
int EnchantMaxCount(int 品阶);
// Empties every extra-attribute place (a record without its seven gets them) and fills the
// first ones with new attributes, drawn in this order: the count (1 .. grade + 1), then per
// place its attribute (0 .. attributeNames - 1) and its level (0 .. quality). The same
// attribute may come out twice.
void Enchant(DataGoods& g, int attributeNames, Rng& rng);

// --- texts -------------------------------------------------------------------------------
std::string CostMoneyText(int money);  // 需银两: 20
std::string CostGemText(int gem);      // 需宝石: 2
inline constexpr const char* kLimitText = "已上限";

}  // namespace inventory
