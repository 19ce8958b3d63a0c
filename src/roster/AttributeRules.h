// Attribute totals of generals and legions: a pure function of the record, written back
// into it. The battle reads only what was last stored, so callers rerun this after every
// change to level, points, grade or worn items.
//
// Every run starts from zero, so recomputing twice gives the same values. Integer sums are
// 32-bit and wrap as 32-bit arithmetic does; attack speed and range are floats.
#pragma once

#include <string>
#include <vector>

#include "state/Content.h"
#include "state/Records.h"

inline constexpr int kAttributeCount = 9;
inline constexpr int kWeaponSlot = 1;

// Makes sure the record carries nine totals, entry i for attribute i. A record always has
// them from recruitment; this keeps a damaged one from being addressed out of range.
void EnsureTotals(DataCha& c);

// --- the steps, in the order they run -------------------------------------------------
void ZeroTotals(DataCha& c);
// Level x the content's growth (100 / 20 / 10) on health, attack and defence.
void GeneralBase(const Content& content, DataCha& general);
// Each point of constitution, strength and endurance raises what the content says
// (health x 20, attack x 4, defence x 2).
void General点数(const Content& content, DataCha& general);
// level / special_every (5) on the general's own attribute(s), as the content names them.
void General特殊(const Content& content, DataCha& general);
void LegionBase(DataCha& legion);  // current growth x level
// Main value and extra attributes (value per enhancement level) of every worn item.
void EquipTotals(DataCha& c);
// A general's weapon sets its speed and range and adds its special, as the content's entry
// for its kind says. Sums wrap, so it may run after the other items' values.
void WeaponTotals(const Content& content, DataCha& general);

// --- whole computations ---------------------------------------------------------------
void ComputeGeneralTotals(const Content& content, DataCha& general);
void ComputeLegionTotals(DataCha& legion);  // a legion keeps the speed and range it was recruited with

// A float special turned into whole points: truncated toward zero, held within int range.
int Truncate特殊(float v);

// --- panel texts ----------------------------------------------------------------------
// The shortest decimal that reads back as the same float, never in exponent form:
// 0.9, 1, 10.
std::string ShortFloat(float v);
std::string LevelText(int level);                                     // 等级:12
std::string AttributeText(const std::vector<std::string>& names, const DataAttribute& a);  // 生命:1240
std::string AttackSpeedText(float seconds);                           // 攻速:0.9/秒
std::string AttackDistanceText(float range);                          // 攻距:2米
// The weapon's special, or "特殊:无" for an empty weapon slot.
std::string SpecialText(const DataGoods* weapon);
// The item in the weapon slot, or nullptr.
const DataGoods* WornWeapon(const DataCha& c);
