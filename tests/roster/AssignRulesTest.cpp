// Putting items on generals and legions: the pairing rules and the swap with the slot.
#include <gtest/gtest.h>

#include "roster/AssignRules.h"
#include "support/ShippedContent.h"

using namespace roster;

namespace {

// The slot is the item's index in a general's listEquip, and the kind doubles as the name.
Ref<DataGoods> Item(const std::string& category, const std::string& kind, int slot) {
  auto g = std::make_shared<DataGoods>();
  g->type类型 = category;
  g->type种类 = kind;
  g->name = kind;
  g->attributeIndex = slot;
  return g;
}
Ref<DataGoods> Skill(const std::string& name) {
  return std::make_shared<DataGoods>("主动技能", false, 1, name, 20, 100, "");
}
DataCha General(Ref<DataGoods> weapon, Ref<DataGoods> shield, Ref<DataGoods> skill) {
  DataCha g;
  // Nine equipment slots, numbered 0 to 8, and one skill slot. The weapon sits in slot 1 and the
  // shield in slot 8; a null pointer leaves its slot empty.
  g.listEquip = MakeList<DataGoods>(9);
  g.listSkill = MakeList<DataGoods>(1);
  (*g.listEquip)[1] = std::move(weapon);
  (*g.listEquip)[8] = std::move(shield);
  (*g.listSkill)[0] = std::move(skill);
  return g;
}

}  // namespace

TEST(AssignRules, BowsShieldsAndDamagingSkillsDoNotPair) {
  auto bow = Item("武器", "弓", 1), sword = Item("武器", "剑", 1), shield = Item("盾牌", "盾牌", 8);
  auto ring = Item("戒指", "戒指", 5);
  struct Case {
    const char* what;
    Ref<DataGoods> item;
    DataCha general;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"bow on a shield", bow, General(nullptr, shield, nullptr), kBowShieldTip},
      {"shield with a bow", shield, General(bow, nullptr, nullptr), kBowShieldTip},
      {"bow with 横扫千军", bow, General(nullptr, nullptr, Skill("横扫千军")), kBowSkillTip},
      {"bow with the healing skill", bow, General(nullptr, nullptr, Skill("命疗术")), nullptr},
      {"旋风斩 with a bow", Skill("旋风斩"), General(bow, nullptr, nullptr), kBowSkillTip},
      {"旋风斩 with a sword", Skill("旋风斩"), General(sword, nullptr, nullptr), nullptr},
      {"a ring with a bow", ring, General(bow, nullptr, nullptr), nullptr},
      {"bow on both: the shield is named first", bow, General(nullptr, shield, Skill("旋风斩")), kBowShieldTip},
  };
  for (const Case& c : cases) {
    // An empty result means the pair is accepted; otherwise it holds the tip for the player. The
    // last case breaks both rules and fixes their order.
    auto refusal = PairingRefusal(ShippedContent(), *c.item, c.general);
    if (c.refusal)
      EXPECT_EQ(refusal.value_or("accepted"), c.refusal) << c.what;
    else
      EXPECT_FALSE(refusal) << c.what << ": " << *refusal;
  }
}

TEST(AssignRules, SwapPutsTheOldItemIntoTheFreedEntryAndAttackTypeFollowsTheWeapon) {
  auto bow = Item("武器", "弓", 1), spear = Item("武器", "枪", 1);
  DataCha g = General(nullptr, nullptr, nullptr);
  List<DataGoods> bag = {bow, spear};

  // The target points at the general's own slot, so the swap changes g directly. Slot 1 exists,
  // hence no check before the dereference.
  SwapIntoSlot(bag, 0, *GeneralTarget(*bow, g));
  EXPECT_FALSE(bag[0]) << "an empty slot leaves the entry empty";
  EXPECT_EQ(AttackTypeFor(ShippedContent(), g), "远程");
  SwapIntoSlot(bag, 1, *GeneralTarget(*spear, g));
  // The spear came from entry 1, so the bow it displaces goes there and not back to entry 0, where
  // it first lay.
  EXPECT_EQ(bag[1], bow);
  EXPECT_EQ(AttackTypeFor(ShippedContent(), g), "近战");

  // With nine slots the highest index is 8, so the result is empty and not a position past the end
  // of the list.
  EXPECT_FALSE(GeneralTarget(*Item("戒指", "戒指", 12), g)) << "no slot 12";
  EXPECT_FALSE(LegionTarget(ShippedContent(), *bow, g));
  EXPECT_FALSE(LegionTarget(ShippedContent(), *Skill("命疗术"), g));
  auto skillTarget = GeneralTarget(*Skill("命疗术"), g);
  ASSERT_TRUE(skillTarget);
  // Compares the list pointers: the target has to be the general's own skill list, since a swap
  // into a copy would be lost.
  EXPECT_EQ(skillTarget->list, g.listSkill);
}
