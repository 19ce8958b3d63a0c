/*
 * Turns the attribute totals of two combat records into dodge, block, critical, damage and healing
 * results, and chooses which animation an attack plays. Totals are subtracted in 64 bits and
 * clamped only when handed back as health or damage. Randomness comes from the caller's generator,
 * so the number and order of draws is part of the behaviour.
 */
#include "battle/CombatRules.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

int Clamp32(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::int64_t Difference(const DataCha& a, int ia, const DataCha& b, int ib) {
  return static_cast<std::int64_t>(Attr(a, ia)) - Attr(b, ib);
}

// The chance of an event in percent from two opposed totals; a roll at or below it succeeds.
std::int64_t Chance(const DataCha& a, int ia, const DataCha& b, int ib) {
  return std::max<std::int64_t>(0, Difference(a, ia, b, ib));
}

}  // namespace

int Attr(const DataCha& record, int index) {
  const auto& list = record.listAttribute;
  if (!list || index < 0 || index >= static_cast<int>(list->size()) || !(*list)[index]) return 0;
  return (*list)[index]->attribute;
}

HitResult ResolveHit(const DataCha& a, const DataCha& d, Rng& rng) {
  const int dodgeRoll = Roll(rng);
  const int blockRoll = Roll(rng);
  // Dodge is tested first and wins when both rolls succeed. Dodge 30 against hit 12 gives a chance
  // of 18: a roll of 18 dodges, 19 does not.
  if (dodgeRoll <= Chance(d, attr::闪避, a, attr::命中)) return {0, k闪避};
  if (blockRoll <= Chance(d, attr::格挡, a, attr::破击)) return {0, k格挡};
  const int critRoll = Roll(rng);
  const std::int64_t g = Difference(a, attr::攻击, d, attr::防御);
  // Attack 50 against defence 40 deals 20 here and 10 on a plain hit; with defence 50 both deal 1.
  if (critRoll <= Chance(a, attr::暴击, d, attr::抗暴)) return {2 * g > 1 ? Clamp32(2 * g) : 1, k暴击};
  return {g > 1 ? Clamp32(g) : 1, ""};
}

int WhirlwindDamage(const DataCha& caster, const DataCha& target) {
  const std::int64_t g = Difference(caster, attr::攻击, target, attr::防御);
  return g > 1 ? Clamp32(g) : 1;
}

int SweepDamage(const DataCha& caster, const DataCha& target) {
  // The 64-bit product matters: a difference of 500,000,000 makes 2,500,000,000, which Clamp32
  // stops at 2,147,483,647.
  const std::int64_t g = 5 * Difference(caster, attr::攻击, target, attr::防御);
  return g <= 0 ? 5 : Clamp32(g);
}

int HealAmount(const DataCha& caster) {
  const float heal = static_cast<float>(Attr(caster, attr::生命)) * 0.3f;
  return Clamp32(static_cast<std::int64_t>(heal));
}

int AfterDamage(int currentHP, int damage) { return Clamp32(static_cast<std::int64_t>(currentHP) - damage); }

int AfterHeal(int currentHP, int heal, int maxHP) {
  // The cap also pulls down health that was already above the maximum.
  return Clamp32(std::min<std::int64_t>(static_cast<std::int64_t>(currentHP) + heal, maxHP));
}

const char* SkillTrigger(SkillAction action) {
  switch (action) {
    case SkillAction::Whirlwind: return "旋风斩";
    case SkillAction::Sweep: return "横扫千军";
    case SkillAction::Heal: return "命疗术";
  }
  return "";
}

std::string AttackTrigger(const Content& content, const std::string& tag, const DataCha& record, Rng& rng) {
  if (tag != "Player" && tag != "BOSS") return "Attack";
  const Ref<DataGoods> skill = record.listSkill && !record.listSkill->empty() ? (*record.listSkill)[0] : nullptr;
  // Without a skill the test stops before the roll, so nothing is drawn. A failed roll falls
  // through to the ordinary attack below.
  if (skill && Roll(rng) <= kSkillChance) {
    const SkillKind* kind = content.Skill(skill->name.value_or(""));
    return kind ? SkillTrigger(kind->action) : "";
  }
  return record.type攻击类型 == "近战" ? "Attack" : "Attack2";
}
