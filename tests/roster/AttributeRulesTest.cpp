// Attribute totals: each case is a record and the totals, attack speed and range it must
// end with (GeneralCases below: base, points, every special, every weapon kind, extras).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "roster/AttributeRules.h"
#include "roster/RecruitRules.h"
#include "support/ShippedContent.h"

namespace {

using Totals = std::array<int, 9>;

// Extras are pairs of attribute index and amount. The amount is multiplied by the item's level
// when the totals are made.
Ref<DataGoods> Item(int slot, int attribute, int level = 1, std::vector<DataAttribute> extras = {}) {
  auto g = std::make_shared<DataGoods>();
  g->type类型 = "盔甲";
  g->attributeIndex = slot;
  g->attribute = attribute;
  g->level = level;
  g->listAttribute附加 = MakeList<DataAttribute>();
  for (auto& e : extras) g->listAttribute附加->push_back(std::make_shared<DataAttribute>(e));
  g->listAttribute附加->push_back(nullptr);  // an empty enchant slot is skipped
  return g;
}

// Slot 1 is the weapon slot. The special is a named type with a float amount, and the type decides
// whether it changes a total, the speed or nothing more.
Ref<DataGoods> Weapon(const std::string& kind, int attribute, float speed, float range, const std::string& specialType,
                      float special) {
  auto w = Item(1, attribute);
  w->type类型 = "武器";
  w->type种类 = kind;
  w->attackSpeed = speed;
  w->attackDistance = range;
  w->attribute特殊Type = specialType;
  w->attribute特殊 = special;
  return w;
}

struct GeneralCase {
  const char* what;
  std::string name;
  int level;
  // Points spent by the player: one raises health by 20, attack by 4 and defence by 2
  // respectively, so 3, 2 and 1 turn 100, 20, 10 into 160, 28, 12.
  int 体质, 力量, 耐力;
  std::vector<Ref<DataGoods>> worn;  // placed in the slot given by each item's index
  Totals totals;
  float speed;
  float range;
};

Ref<DataCha> General(const GeneralCase& c) {
  auto g = NewGeneral(c.name);
  g->level = c.level;
  g->体质 = c.体质;
  g->力量 = c.力量;
  g->耐力 = c.耐力;
  // The item's own index picks the slot, so two worn items with the same index would leave just
  // the later one.
  for (auto& item : c.worn) (*g->listEquip)[item->attributeIndex] = item;
  return g;
}

Totals Read(const DataCha& c) {
  Totals t{};
  // Position i holds attribute i: 0 health, 1 attack, 2 defence, 3 critical, 5 accuracy, 7
  // block-breaking in the cases below.
  for (int i = 0; i < 9; ++i) t[i] = (*c.listAttribute)[i]->attribute;
  return t;
}

const std::vector<GeneralCase>& GeneralCases() {
  // Base values are 100, 20 and 10 times the level. A named general's special is level / 5 in
  // whole numbers: 0 at level 4, 1 at 5, 2 at 14. The sword adds 12 to attack and takes 0.1 off
  // the attack time, 1.0 to 0.9. The level 4 item gives 7 defence and 3 * 4 = 12 accuracy. In the
  // last case the special 1 and the item's 6 make 7.
  static const std::vector<GeneralCase> cases = {
      {"new general", "关羽", 1, 0, 0, 0, {}, {100, 20, 10, 0, 0, 0, 0, 0, 0}, 1.0f, 2.0f},
      {"points", "无名", 1, 3, 2, 1, {}, {160, 28, 12, 0, 0, 0, 0, 0, 0}, 1.0f, 2.0f},
      {"关羽 level 4: no special yet", "关羽", 4, 0, 0, 0, {}, {400, 80, 40, 0, 0, 0, 0, 0, 0}, 1.0f, 2.0f},
      {"关羽 level 5", "关羽", 5, 0, 0, 0, {}, {500, 100, 50, 1, 0, 0, 0, 0, 0}, 1.0f, 2.0f},
      {"关羽 level 14", "关羽", 14, 0, 0, 0, {}, {1400, 280, 140, 2, 0, 0, 0, 0, 0}, 1.0f, 2.0f},
      {"张飞", "张飞", 10, 0, 0, 0, {}, {1000, 200, 100, 0, 2, 0, 0, 0, 0}, 1.0f, 2.0f},
      {"赵云", "赵云", 10, 0, 0, 0, {}, {1000, 200, 100, 0, 0, 0, 2, 0, 0}, 1.0f, 2.0f},
      {"马超", "马超", 10, 0, 0, 0, {}, {1000, 200, 100, 0, 0, 0, 0, 0, 2}, 1.0f, 2.0f},
      {"黄忠: accuracy and block-breaking", "黄忠", 10, 0, 0, 0, {}, {1000, 200, 100, 0, 0, 2, 0, 2, 0}, 1.0f, 2.0f},
      {"unknown name: no special", "无名", 50, 0, 0, 0, {}, {5000, 1000, 500, 0, 0, 0, 0, 0, 0}, 1.0f, 2.0f},
      {"sword: faster attacks", "无名", 1, 0, 0, 0, {Weapon("剑", 12, 1.0f, 2.0f, "攻速", 0.1f)},
       {100, 32, 10, 0, 0, 0, 0, 0, 0}, 0.9f, 2.0f},
      {"sabre: special truncated", "无名", 1, 0, 0, 0, {Weapon("刀", 0, 1.0f, 2.0f, "暴击", 7.9f)},
       {100, 20, 10, 7, 0, 0, 0, 0, 0}, 1.0f, 2.0f},
      {"axe: block-breaking", "无名", 1, 0, 0, 0, {Weapon("斧", 0, 1.0f, 2.0f, "破击", 5.0f)},
       {100, 20, 10, 0, 0, 0, 0, 5, 0}, 1.0f, 2.0f},
      {"spear: accuracy and range", "无名", 1, 0, 0, 0, {Weapon("枪", 0, 1.0f, 3.0f, "命中", 15.0f)},
       {100, 20, 10, 0, 0, 15, 0, 0, 0}, 1.0f, 3.0f},
      {"bow: range only", "无名", 1, 0, 0, 0, {Weapon("弓", 10, 1.0f, 10.0f, "攻击距离", 10.0f)},
       {100, 30, 10, 0, 0, 0, 0, 0, 0}, 1.0f, 10.0f},
      {"extra attribute times item level", "无名", 1, 0, 0, 0, {Item(2, 7, 4, {{5, 3}})},
       {100, 20, 17, 0, 0, 12, 0, 0, 0}, 1.0f, 2.0f},
      {"special on top of equipment", "关羽", 5, 0, 0, 0, {Item(3, 6)}, {500, 100, 50, 7, 0, 0, 0, 0, 0}, 1.0f, 2.0f},
  };
  return cases;
}

TEST(GeneralTotals, FollowTheirStepsForEveryCase) {
  for (const auto& c : GeneralCases()) {
    SCOPED_TRACE(c.what);
    auto g = General(c);
    ComputeGeneralTotals(ShippedContent(), *g);
    EXPECT_EQ(Read(*g), c.totals);
    EXPECT_FLOAT_EQ(g->attackSpeed, c.speed);
    EXPECT_FLOAT_EQ(g->attackDistance, c.range);
  }
}

TEST(GeneralTotals, StartFromZeroOnEveryRun) {
  // Taken by position, so a row inserted ahead of the sword in GeneralCases shifts this index.
  auto g = General(GeneralCases()[10]);  // the sword
  ComputeGeneralTotals(ShippedContent(), *g);
  const Totals first = Read(*g);
  // A run that added to the old totals would give attack 44 and not 32, and speed 0.8 and not 0.9.
  ComputeGeneralTotals(ShippedContent(), *g);
  EXPECT_EQ(Read(*g), first);
  EXPECT_FLOAT_EQ(g->attackSpeed, 0.9f);

  (*g->listEquip)[1] = nullptr;  // the sword taken off
  // Speed and range must return to their defaults too, not keep what the removed sword had set;
  // attack falls from 32 to 20.
  ComputeGeneralTotals(ShippedContent(), *g);
  EXPECT_FLOAT_EQ(g->attackSpeed, 1.0f);
  EXPECT_FLOAT_EQ(g->attackDistance, 2.0f);
  EXPECT_EQ(Read(*g)[1], 20);
}

TEST(GeneralTotals, DamagedTotalsListIsRebuilt) {
  auto g = NewGeneral("关羽");
  g->listAttribute = nullptr;
  ComputeGeneralTotals(ShippedContent(), *g);
  // Fatal, because the lines below index into the rebuilt list.
  ASSERT_EQ(g->listAttribute->size(), 9u);
  EXPECT_EQ((*g->listAttribute)[0]->attribute, 100);
  // A rebuilt entry must carry its own attribute index, not just a value.
  EXPECT_EQ((*g->listAttribute)[8]->attributeIndex, 8);
}

Ref<DataCha> Legion(int level, int hp, int at, int df) {
  // The three middle numbers are growth per level, not finished totals; ComputeLegionTotals
  // multiplies them by the level.
  DataCha t("尖刺龟", hp, at, df, 2.0f);
  auto l = NewLegion(t);
  l->level = level;
  return l;
}

TEST(LegionTotals, AreGrowthTimesLevelPlusEquipment) {
  auto l = Legion(3, 40, 1, 3);
  ComputeLegionTotals(*l);
  // Level 3 times growth 40, 1 and 3. Unlike a general, a legion has no points or named special
  // here.
  EXPECT_EQ(Read(*l), (Totals{120, 3, 9, 0, 0, 0, 0, 0, 0}));

  (*l->listEquip)[0] = Item(0, 50, 2, {{8, 4}});
  ComputeLegionTotals(*l);
  // The item adds 50 to health, 120 to 170, and its extra gives 4 * 2 = 8 at index 8.
  EXPECT_EQ(Read(*l), (Totals{170, 3, 9, 0, 0, 0, 0, 0, 8}));
}

TEST(LegionTotals, WeaponChangesAttributesButNotSpeedOrRange) {
  auto l = Legion(1, 20, 3, 2);
  // Differs from the sword's range of 2, so a range taken over from the weapon would show.
  l->attackDistance = 10.0f;
  (*l->listEquip)[1] = Weapon("剑", 12, 0.5f, 2.0f, "攻速", 0.5f);
  (*l->listEquip)[1]->listAttribute附加->push_back(std::make_shared<DataAttribute>(3, 2));
  ComputeLegionTotals(*l);
  // Attack is 3 + 12 = 15, and the extra of 2 on a level 1 item lands at index 3.
  EXPECT_EQ(Read(*l), (Totals{20, 15, 2, 2, 0, 0, 0, 0, 0}));
  // Neither the sword's speed of 0.5 nor its speed special may reach the legion.
  EXPECT_FLOAT_EQ(l->attackSpeed, 1.0f);
  EXPECT_FLOAT_EQ(l->attackDistance, 10.0f);
}

TEST(TotalsArithmetic, WrapsAsThirtyTwoBitIntegers) {
  auto g = NewGeneral("无名");
  (*g->listEquip)[0] = Item(0, 2147483647);
  // Signed overflow is undefined in C++, so this result depends on the sum being made with
  // arithmetic that wraps by definition.
  ComputeGeneralTotals(ShippedContent(), *g);
  EXPECT_EQ((*g->listAttribute)[0]->attribute, -2147483549);  // 100 + INT_MAX, wrapped
}

TEST(Truncate特殊, DropsTheFractionTowardZero) {
  EXPECT_EQ(Truncate特殊(7.9f), 7);
  EXPECT_EQ(Truncate特殊(-7.9f), -7);
  EXPECT_EQ(Truncate特殊(0.5f), 0);
  // 3e9 does not fit in an int, and a plain cast would be undefined, so the largest int is
  // expected.
  EXPECT_EQ(Truncate特殊(3e9f), 2147483647);
}

TEST(PanelTexts, WriteFloatsInShortestForm) {
  const std::pair<float, const char*> cases[] = {
      {0.9f, "0.9"}, {1.0f, "1"}, {10.0f, "10"}, {1.0f - 0.1f, "0.9"}, {0.5f, "0.5"}, {100000.0f, "100000"},
      {-0.0f, "0"},  {0.25f, "0.25"},
  };
  // The subtraction checks that float noise does not reach the screen, and negative zero must lose
  // its sign.
  for (auto [v, text] : cases) EXPECT_EQ(ShortFloat(v), text) << v;

  EXPECT_EQ(LevelText(12), "等级:12");
  // The attribute's index 0 picks the first name in the list.
  EXPECT_EQ(AttributeText({"生命", "攻击"}, DataAttribute(0, 1240)), "生命:1240");
  EXPECT_EQ(AttackSpeedText(0.9f), "攻速:0.9/秒");
  EXPECT_EQ(AttackDistanceText(2.0f), "攻距:2米");
  // A null pointer stands for no weapon and must give a text, not a crash.
  EXPECT_EQ(SpecialText(nullptr), "特殊:无");
  auto sword = Weapon("剑", 0, 1.0f, 2.0f, "攻速", 0.1f);
  EXPECT_EQ(SpecialText(sword.get()), "特殊: 攻速+0.1");
}

}  // namespace
