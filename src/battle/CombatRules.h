// The numbers of a fight: hits, the three skills, healing and health, free of any unit.
//
// A combat record's nine attribute totals are read by index (0 health .. 8 block). Health
// and damage are 32-bit; every step that could leave that range (5 x (attack - defence),
// health driven far below zero, a heal above the top) stops at the end of the range instead
// of wrapping, so a huge attack never turns into a heal.
#pragma once

#include <string>

#include "battle/BattleRandom.h"
#include "state/Content.h"
#include "state/Records.h"

namespace attr {
inline constexpr int 生命 = 0, 攻击 = 1, 防御 = 2, 暴击 = 3, 抗暴 = 4, 命中 = 5, 闪避 = 6, 破击 = 7, 格挡 = 8;
}

// The attribute total at index of a combat record; 0 where the record has none.
int Attr(const DataCha& record, int index);

// The outcome texts of a hit, as the floating numbers show them.
inline const std::string k闪避 = "闪避";
inline const std::string k格挡 = "格挡";
inline const std::string k暴击 = "暴击";
inline const std::string k主动技能 = "主动技能";

struct HitResult {
  int damage = 0;
  std::string outcome;  // 闪避, 格挡, 暴击, or empty for a plain hit (no floating number)
};

// One normal hit of attacker on target. Draws the dodge roll and the block roll always, in
// that order, and the critical roll only when the hit lands.
HitResult ResolveHit(const DataCha& attacker, const DataCha& target, Rng& rng);

// Whirlwind damage on one unit in reach: attack - defence, at least 1.
int WhirlwindDamage(const DataCha& caster, const DataCha& target);
// Sweeping strike on the target: 5 x (attack - defence), or 5 when that is not positive.
int SweepDamage(const DataCha& caster, const DataCha& target);
// Healing: 30 % of the caster's maximum health, in single precision, truncated.
int HealAmount(const DataCha& caster);

// Health after taking damage / after a heal capped at the maximum.
int AfterDamage(int currentHP, int damage);
int AfterHeal(int currentHP, int heal, int maxHP);

// The animation trigger that plays a skill's action.
const char* SkillTrigger(SkillAction action);

// What the attack decision plays: the animation trigger to fire, or empty when the attack
// is lost (a skill slot holding a name the content has no skill of).
// A "Player" or "BOSS" unit with a skill rolls once: 20 or below plays its skill.
std::string AttackTrigger(const Content& content, const std::string& tag, const DataCha& record, Rng& rng);

inline constexpr int kSkillChance = 20;      // percent, for each of the three skills
inline constexpr float kWhirlwindRadius = 2.0f;
