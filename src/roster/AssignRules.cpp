/*
 * Decides whether and where an item can be worn, without changing anything until SwapIntoSlot.
 * Callers first ask PairingRefusal (generals only), then a Target function, and pass its result to
 * the swap, which checks no bounds itself. AttackTypeFor comes after the swap.
 */
#include "roster/AssignRules.h"

#include "inventory/InventoryRules.h"

namespace roster {

using inventory::IsShield;
using inventory::IsSkill;

namespace {
constexpr int kWeaponSlot = 1;
// A list of eight entries or fewer has no such slot, which then reads as no shield.
constexpr int kShieldSlot = 8;

const DataGoods* SlotItem(const ListRef<DataGoods>& list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return nullptr;
  return (*list)[index].get();
}

// Unlike SlotItem, this accepts an empty slot: only the slot has to exist, not an item in it.
std::optional<Target> SlotOf(const ListRef<DataGoods>& list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return std::nullopt;
  return Target{list, index};
}
}  // namespace

bool IsDamagingSkill(const Content& content, const DataGoods& g) {
  const SkillKind* skill = content.Skill(g.name.value_or(""));
  return skill && skill->damaging();
}

// Works in both directions: a bow is checked against the worn shield and skill, a shield or
// damaging skill against the worn bow.
std::optional<std::string> PairingRefusal(const Content& content, const DataGoods& item, const DataCha& general) {
  const DataGoods* weapon = SlotItem(general.listEquip, kWeaponSlot);
  const DataGoods* shield = SlotItem(general.listEquip, kShieldSlot);
  const DataGoods* skill = SlotItem(general.listSkill, 0);
  const bool holdsBow = weapon && content.Ranged(*weapon);
  if (content.Ranged(item)) {
    if (shield && IsShield(*shield)) return kBowShieldTip;
    if (skill && IsDamagingSkill(content, *skill)) return kBowSkillTip;
  }
  if (IsShield(item) && holdsBow) return kBowShieldTip;
  if (IsDamagingSkill(content, item) && holdsBow) return kBowSkillTip;
  return std::nullopt;
}

std::optional<Target> GeneralTarget(const DataGoods& item, DataCha& general) {
  if (IsSkill(item)) return SlotOf(general.listSkill, 0);
  // The item's main attribute index doubles as its slot number, so an item with index 1 goes into
  // the weapon slot.
  return SlotOf(general.listEquip, item.attributeIndex);
}

std::optional<Target> LegionTarget(const Content& content, const DataGoods& item, DataCha& legion) {
  if (IsSkill(item) || content.Ranged(item)) return std::nullopt;
  return SlotOf(legion.listEquip, item.attributeIndex);
}

void SwapIntoSlot(List<DataGoods>& bag, int index, const Target& target) {
  std::swap(bag[index], (*target.list)[target.index]);
}

std::string AttackTypeFor(const Content& content, const DataCha& general) {
  const DataGoods* weapon = SlotItem(general.listEquip, kWeaponSlot);
  return weapon && content.Ranged(*weapon) ? "远程" : "近战";
}

}  // namespace roster
