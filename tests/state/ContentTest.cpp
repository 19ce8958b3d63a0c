// The content file: the shipped one is sound and holds the game's figures; a faulty one is
// refused with a message naming the file, the entry and the field.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "battle/CombatRules.h"
#include "battle/RewardRules.h"
#include "platform/core/Random.h"
#include "platform/ui/Sprites.h"
#include "roster/AssignRules.h"
#include "roster/AttributeRules.h"
#include "roster/RecruitRules.h"
#include "screens/Screens.h"
#include "state/Catalogue.h"
#include "state/DataManager.h"
#include "state/Content.h"
#include "support/ShippedContent.h"

namespace {

std::string ShippedText() { return ShippedContentText(); }

// The shipped text with one piece replaced (the piece must be there).
std::string With(const std::string& from, const std::string& to) {
  // Only the first match is replaced, so a pattern that occurs in several entries must carry
  // enough neighbouring text to reach the intended one.
  std::string text = ShippedText();
  const std::size_t at = text.find(from);
  // A fatal assertion cannot be used in a function that returns a value, so a pattern that is not
  // found is reported here and the text goes back unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Content, TheShippedFileIsSoundAndHoldsTheGamesFigures) {
  const Content& c = ShippedContent();
  EXPECT_EQ(c.generals.size(), 5u);
  EXPECT_EQ(c.legions.size(), 10u);
  EXPECT_EQ(c.skills.size(), 3u);
  const LegionKind* turtle = c.Legion("尖刺龟");
  ASSERT_TRUE(turtle);
  EXPECT_EQ(turtle->hp, 40);
  EXPECT_EQ(turtle->defence, 3);
  EXPECT_FALSE(turtle->premium);
  EXPECT_TRUE(c.Legion("神箭手")->premium);
  EXPECT_TRUE(c.Legion("石像鬼")->developer);
  EXPECT_EQ(c.enemies.perFloor[0], 10);
  EXPECT_EQ(c.enemies.perFloor[1], 2);
  EXPECT_EQ(c.enemies.perFloor[8], 1);
  // The need per level grows in steps, and the three samples use different rates: 5 a level at
  // level 4 gives 20, 200 a level at 25 gives 5000, and 1000 a level at 95 gives 95000.
  EXPECT_EQ(TeamLevelNeed(c, 4), 20);
  EXPECT_EQ(TeamLevelNeed(c, 25), 25 * 200);
  EXPECT_EQ(TeamLevelNeed(c, 95), 95 * 1000);
  EXPECT_FLOAT_EQ(c.clips[4].attack, 0.70f);
  EXPECT_EQ(c.attributeNames[0], "生命");
  EXPECT_EQ(c.attributeNames[8], "格挡");
  EXPECT_FLOAT_EQ(c.general.unarmedAttackSpeed, 1.0f);
  EXPECT_FLOAT_EQ(c.general.unarmedAttackDistance, 2.0f);
  EXPECT_TRUE(c.Skill("横扫千军")->damaging());
  EXPECT_FALSE(c.Skill("命疗术")->damaging());
}

// Each case breaks the content in one way and gives part of the message expected for it. Only the
// first reported problem is compared, so further problems caused by the same fault do not matter.
TEST(Content, AFaultyFileIsRefusedNamingTheEntryAndTheField) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // The numbers in the messages are zero-based positions in the file. The ten shipped legions take
  // 0 to 9, so an appended one is legions[10]. In the skills, "chance = 20" alone would not single
  // out an entry; adding "value = 500" reaches the second one, skills[1].
  const Case cases[] = {
      {"unknown field", With("model = \"crab\"", "model = \"crab\"\nhpp = 3"),
       "legions[1] 蟹将军: unknown field \"hpp\""},
      {"wrong type", With("hp = 40", "hp = \"forty\""), "legions[0] 尖刺龟: field \"hp\" must be a whole number"},
      {"out of range", With("chance = 20\nvalue = 500", "chance = 120\nvalue = 500"),
       "skills[1] 横扫千军: field \"chance\" must be a whole number from 0 to 100"},
      {"missing field", With("special = \"抗暴\"\n", ""), "generals[1] 张飞: field \"special\" is missing"},
      {"a name twice", With("name = \"蟹将军\"", "name = \"尖刺龟\""), "legions[1] 尖刺龟: the name is given twice"},
      {"unknown section", ShippedText() + "\n[bosses]\ncount = 1\n", "unknown section \"bosses\""},
      {"developer entry before the others", ShippedText() +
                                                "\n[[legions]]\nname = \"后来者\"\nhp = 1\nattack = 1\ndefence = 1\n"
                                                "attack_speed = 1\nattack_distance = 2\nmove_speed = 3\nrole = \"输出\"\n"
                                                "premium = false\nmodel = \"slime\"\ncolour = [0, 0, 0]\n",
       "legions[10] 后来者: developer legions come after every other legion"},
      {"clip moment past its clip", With("attack = 0.70\nattack_impact = 0.35", "attack = 0.70\nattack_impact = 0.95"),
       "clips.monster_melee: a clip's moment must lie within the clip"},
      {"a weapon's field on armour", With("slot = 2\n", "slot = 2\nspecial = \"暴击\"\n"),
       "equipment[6] 盔甲: field \"special\" belongs to weapons (category \"武器\") only"},
      {"a weapon without its special", With("special_effect = \"accuracy\"\n", ""),
       "equipment[4] 枪: field \"special_effect\" is missing"},
      {"an unknown special effect", With("special_effect = \"faster\"", "special_effect = \"quicker\""),
       "equipment[1] 剑: field \"special_effect\" must be one of \"none\", \"faster\", \"health\""},
      {"a figure per grade missing", With("grade_base = [50, 60, 70, 80, 100]", "grade_base = [50, 60, 70, 80]"),
       "equipment[0] 腰带: field \"grade_base\" must be a list of 5"},
      {"an unknown special growth", With("special_growth = [\"dodge\"]", "special_growth = [\"luck\"]"),
       "generals[2] 赵云: field \"special_growth\" must be a list of one or more of \"health\""},
      {"a colour past 1", With("colour = [0.70, 0.16, 0.14]", "colour = [70, 16, 14]"),
       "generals[0] 关羽: field \"colour\" must be a list of 3 numbers from 0 to 1"},
      {"both model fields", With("model = \"hand:剑\"", "model = \"hand:剑\"\nmodel_by_grade = [\"a\", \"b\", \"c\", \"d\", \"e\"]"),
       "equipment[1] 剑: give either \"model\" or \"model_by_grade\", not both"},
      {"a grade too many", ShippedText() + "\n[[grades]]\nprefix = \"钻石\"\nletter = \"SS\"\ncolour = [1, 1, 1]\n",
       "grades must be 5 [[grades]] entries, D to S, not 6"},
      {"a price below zero", With("legion_gem = 200", "legion_gem = -200"),
       "recruit: field \"legion_gem\" must be a whole number from 0"},
      {"no soldiers per level", With("per_levels = 10", "per_levels = 0"), "soldiers: field \"per_levels\" must be"},
      {"a skill without its effect", With("effect = \"effect:命疗术\"\n", ""),
       "skills[2] 命疗术: field \"effect\" is missing"},
      {"an attribute without its name", With("dodge = \"闪避\"\n", ""), "attributes: field \"dodge\" is missing"},
      {"points raising an unknown attribute", With("constitution = \"health\"", "constitution = \"luck\""),
       "points: field \"constitution\" must be one of \"health\""},
      {"no unarmed reach", With("unarmed_attack_distance = 2.0", "unarmed_attack_distance = 0"),
       "general: field \"unarmed_attack_distance\" must be a number from 0.1"},
      {"a weapon nobody holds", With("main_hand = \"刀\"\n", ""), "equipment[2] 刀: field \"main_hand\" is missing"},
      {"a hand model the hands lack", With("main_hand = \"剑\"", "main_hand = \"锤\""),
       "equipment[1] 剑: field \"main_hand\" must name a [[hands]] entry of the main hand, not \"锤\""},
      {"an off hand held in the main hand", With("off_hand = \"终极盾\"", "off_hand = \"剑\""),
       "equipment[12] 盾牌: field \"off_hand\" must name a [[hands]] entry of the off hand, not \"剑\""},
      {"a third hand", With("hand = \"off\"\nmodel = \"hand:弓箭\"", "hand = \"left\"\nmodel = \"hand:弓箭\""),
       "hands[8] 弓箭: field \"hand\" must be one of \"main\", \"off\""},
      {"two unarmed models in one hand", With("model = \"hand:剑\"\n\n", "model = \"hand:剑\"\nunarmed = true\n\n"),
       "hands: the main hand needs exactly one entry with unarmed = true, not 2"},
      {"a skill that does nothing known", With("action = \"heal\"", "action = \"cure\""),
       "skills[2] 命疗术: field \"action\" must be one of \"whirlwind\", \"sweep\", \"heal\""},
      {"not TOML", "[general\n", "content.toml:1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    Content::FromString(c.text, "content.toml", problems);
    // A text accepted without complaint must stop the test here, because front() on an empty
    // vector is undefined.
    ASSERT_FALSE(problems.empty()) << c.what;
    // The expected message is searched as a substring, so a case may leave out the file name and
    // cut a long list of permitted values after its first few.
    EXPECT_NE(problems.front().find(c.message), std::string::npos) << c.what << ": " << problems.front();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(problems.front().rfind("content.toml", 0), 0u) << c.what << ": the message names the file";
  }
}

// A new equipment kind is one entry: the catalogue, the icons and the totals all take it.
TEST(Content, ANewEquipmentKindIsOneEntry) {
  std::vector<std::string> problems;
  const Content c = Content::FromString(ShippedText() + kTrialWeapon, "content.toml", problems);
  // Comparing with an empty list instead of asking for emptiness makes a failure print the
  // problems themselves.
  ASSERT_EQ(problems, std::vector<std::string>{});

  DataManager dm;
  BuildCatalogue(dm, nullptr, c);
  // The list of kinds keeps the order of the file, so the appended kind is the fourteenth and
  // last. The lists per grade are arranged differently, as checked below.
  ASSERT_EQ(dm.listEquipType种类.size(), 14u);
  EXPECT_EQ(dm.listEquipType种类.back(), "戟");
  const auto& gold = *dm.listEquip_S;
  // The five shipped weapons hold places 0 to 4, so the new weapon takes 5 and pushes the belt
  // from 5 to 6, although its entry is the last in the file.
  ASSERT_EQ(gold.size(), 14u);
  EXPECT_EQ(gold[5]->name, "黄金戟") << "weapons come first in a grade";
  EXPECT_EQ(gold[6]->name, "黄金腰带");
  EXPECT_EQ(gold[5]->attributeBase品阶, 21);
  EXPECT_EQ(gold[5]->attribute特殊Type, "闪避");
  EXPECT_FLOAT_EQ(gold[5]->attribute特殊, 24);

  Sprites sprites;
  // The sprites are generated from the extended content into a local set, so the set used by other
  // tests does not gain the trial weapon.
  GenerateSprites(sprites, c);
  ASSERT_TRUE(sprites.Find("黄金戟"));
  EXPECT_EQ(sprites.Find("黄金戟")->model, "hand:枪");
  EXPECT_TRUE(sprites.Find("宝箱4戟"));

  auto g = NewGeneral("赵云");
  (*g->listEquip)[1] = gold[5];
  // The totals are worked out only after the weapon has been put in slot 1, the weapon slot; the
  // checks below read what it contributed.
  ComputeGeneralTotals(c, *g);
  // Index 6 is 闪避 in the attribute order, so the 24 found above as the special of the gold piece
  // arrives here unchanged.
  EXPECT_EQ((*g->listAttribute)[6]->attribute, 24) << "the special adds to dodge (赵云's own growth is 0 at level 1)";
  // Reach and speed come from the weapon worn. The unarmed figures are 2.0 and 1.0, so a general
  // still counted as unarmed would fail both checks.
  EXPECT_FLOAT_EQ(g->attackDistance, 3.0f);
  EXPECT_FLOAT_EQ(g->attackSpeed, 1.2f);
}

// A ranged weapon kind is one entry too: its wearer shoots, it goes with no shield and no
// legion takes it.
TEST(Content, ARangedWeaponKindIsOneEntry) {
  std::string text = ShippedText() + kTrialWeapon;
  // The search runs from the end because the trial weapon is appended there. The new line lands
  // just before its main_hand field and so inside the same entry. If the text were not found,
  // insert would throw for a position past the end.
  text.insert(text.rfind("main_hand = \"戟\""), "ranged = true\n");
  std::vector<std::string> problems;
  const Content c = Content::FromString(text, "content.toml", problems);
  ASSERT_EQ(problems, std::vector<std::string>{});
  auto halberd = std::make_shared<DataGoods>("武器", "戟", false, 1, "戟", 1);
  // The constructor is not given a slot, so it is set by hand: index 1 is where weapons go, and
  // the piece is put in that same slot of the general below.
  halberd->attributeIndex = 1;
  DataCha general = *NewGeneral("关羽");
  (*general.listEquip)[1] = halberd;
  EXPECT_EQ(roster::AttackTypeFor(c, general), "远程");
  auto shield = std::make_shared<DataGoods>("盾牌", "盾牌", false, 1, "盾牌", 1);
  // The refusal is optional, so value_or turns an unexpected acceptance into a readable word in
  // the failure output instead of reading an empty value.
  EXPECT_EQ(roster::PairingRefusal(c, *shield, general).value_or("accepted"), roster::kBowShieldTip);
  EXPECT_FALSE(roster::LegionTarget(c, *halberd, general));
  // The same general is judged again against the shipped content, which has no 戟. This shows that
  // the answer comes from the content passed in and not from the piece of equipment.
  EXPECT_EQ(roster::AttackTypeFor(ShippedContent(), general), "近战") << "a kind the content lacks is melee";
}

// A new skill is one entry: what it does in battle, and whether a bow may go with it, come
// from its action.
TEST(Content, ANewSkillIsOneEntry) {
  std::vector<std::string> problems;
  const Content c = Content::FromString(ShippedText() + kTrialSkill, "content.toml", problems);
  ASSERT_EQ(problems, std::vector<std::string>{});
  DataCha general = *NewGeneral("关羽");
  (*general.listSkill)[0] = std::make_shared<DataGoods>("主动技能", false, 1, "雷击", 20, 300, "");
  // The queued roll equals the 20 given to the skill's constructor above, and that roll is enough
  // to fire it. Queuing it takes chance out of the test.
  Random::Queue(20);  // the skill's roll: it fires
  // The skill is called 雷击, yet the trigger answers 横扫千军: the result says which kind of attack
  // follows, not which skill the general carries.
  EXPECT_EQ(AttackTrigger(c, "Player", general, Rng::Engine()), "横扫千军");
  // An empty queue proves that the trigger used the roll. A value left behind would be handed to
  // whatever draws next, even in another test.
  EXPECT_EQ(Random::Queued(), 0u);
  auto bow = std::make_shared<DataGoods>("武器", "弓", false, 1, "弓", 1);
  // The general holds no bow at this point; the pairing is judged for the bow about to be given,
  // against the skill already in the skill slot.
  EXPECT_EQ(roster::PairingRefusal(c, *bow, general).value_or("accepted"), roster::kBowSkillTip);
}

}  // namespace
