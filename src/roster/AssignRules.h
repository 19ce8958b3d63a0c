// Putting items on generals and legions: the pairing rules of a general, the swap with the
// slot, and the attack type that follows the weapon slot.
#pragma once

#include <optional>
#include <string>

#include "state/Content.h"
#include "state/Records.h"

namespace roster {

inline constexpr const char* kBowShieldTip = "弓和盾不能同时装备";
inline constexpr const char* kBowSkillTip = "弓与伤害性技能不能同时佩戴";
inline constexpr const char* kCannotWearTip = "这件物品无法装备";

// A skill the content marks damaging (by what it does in battle), found by the item's name.
bool IsDamagingSkill(const Content& content, const DataGoods& g);
// Why the general may not take the item, or nothing when the general may.
std::optional<std::string> PairingRefusal(const Content& content, const DataGoods& item, const DataCha& general);

// The slot list and index that the item goes into on a general (skills: the skill slot),
// or nothing when the record has no such slot (a damaged item's attribute index).
struct Target {
  ListRef<DataGoods> list;
  int index = 0;
};
std::optional<Target> GeneralTarget(const DataGoods& item, DataCha& general);
// A legion takes no skill and no ranged weapon.
std::optional<Target> LegionTarget(const Content& content, const DataGoods& item, DataCha& legion);

// Swaps bag entry index with the target slot: the slot takes the item, the entry takes
// what the slot held (possibly nothing).
void SwapIntoSlot(List<DataGoods>& bag, int index, const Target& target);

// "远程" while the weapon slot holds a ranged weapon (a bow), else "近战".
std::string AttackTypeFor(const Content& content, const DataCha& general);

}  // namespace roster
