// The numbers behind chests and the workshop, as tables of cases.
#include <gtest/gtest.h>

#include <numeric>

#include "inventory/ChestRules.h"
#include "inventory/InventoryRules.h"
#include "inventory/WorkshopRules.h"
#include "platform/core/Random.h"

using namespace inventory;

// In these cases chests 1 to 3 follow roll a and chest 4 follows roll c, and each pair of
// neighbouring values marks the edge of a band. VIP adds half its level, rounded down, to c: at
// VIP 2 a roll of 109 counts as 110 and gives grade 4, while VIP 1 adds nothing.
TEST(ChestRules, GradeBandsByChestGradeAndVip) {
  struct Case {
    int chest, a, c, vip, grade;
  } cases[] = {
      {0, 100, 110, 20, 0},                                          // a D chest only gives D
      {1, 70, 1, 0, 0},   {1, 71, 1, 0, 1},                          //
      {2, 49, 1, 0, 0},   {2, 50, 1, 0, 1}, {2, 79, 1, 0, 1}, {2, 80, 1, 0, 2},
      {3, 49, 1, 0, 0},   {3, 74, 1, 0, 1}, {3, 89, 1, 0, 2}, {3, 90, 1, 0, 3},
      {4, 100, 49, 0, 0}, {4, 1, 50, 0, 1}, {4, 1, 79, 0, 1}, {4, 1, 99, 0, 2}, {4, 1, 109, 0, 3},
      {4, 1, 110, 0, 4},  {4, 1, 109, 1, 3},                         // VIP 1 is VIP 0
      {4, 1, 109, 2, 4},  {4, 1, 108, 2, 3}, {4, 1, 48, 2, 0}, {4, 1, 49, 2, 1},  // VIP 2 moves one chance
      {4, 1, 100, 20, 4}, {4, 1, 99, 20, 3}, {4, 1, 39, 20, 0},     // VIP 20 moves ten
  };
  for (const Case& k : cases)
    EXPECT_EQ(EquipGradeFromRolls(k.chest, k.a, k.c, k.vip), k.grade)
        << "chest " << k.chest << " a " << k.a << " c " << k.c << " vip " << k.vip;
}

TEST(ChestRules, SkillBookComesOutOnTheLastValueOfItsRange) {
  // A threshold is the exclusive upper end of the roll, which starts at 1. Grade 4 therefore rolls
  // 1 to 100 and only 100 gives the book, one chance in 100.
  const int thresholds[5] = {10001, 801, 601, 301, 101};
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(SkillThreshold(g), thresholds[g]);
    EXPECT_TRUE(RollGivesSkill(g, thresholds[g] - 1));
    EXPECT_FALSE(RollGivesSkill(g, thresholds[g] - 2));
  }
  // Chances are in percent, so 1.0 means one in a hundred, not certainty.
  EXPECT_DOUBLE_EQ(SkillChance(4), 1.0);
}

TEST(ChestRules, ShownChancesAreTheRollsOwnAndAddUp) {
  for (int vip : {0, 1, 2, 20})
    for (int g = 0; g < 5; ++g) {
      auto c = EquipGradeChances(g, vip);
      // The grade chances are already scaled to what the skill book leaves over, so the two parts
      // add up to 100 without further weighting.
      EXPECT_NEAR(std::accumulate(c.begin(), c.end(), 0.0) + SkillChance(g), 100.0, 1e-9);
    }
  // At VIP 0 an S chest: 49, 30, 20, 10, 1 in 110 of the equipment outcomes.
  auto s0 = EquipGradeChances(4, 0);
  EXPECT_NEAR(s0[4], 99.0 / 110.0, 1e-9);
  // At VIP 2 both 109 and 110 reach the top grade, which doubles the share to 2 in 110 of the
  // remaining 99 percent, or 1.8.
  EXPECT_NEAR(EquipGradeChances(4, 2)[4], 2 * 99.0 / 110.0, 1e-9);
  // D is 49/110 of 99, which is 44.1. Grades that cannot come out are left out of the text, as the
  // line for chest 0 shows.
  EXPECT_EQ(ChestChanceText(4, 0), "宝箱4: 技能书 1%  D 44.1%  C 27%  B 18%  A 9%  S 0.9%");
  EXPECT_EQ(ChestChanceText(0, 0), "宝箱0: 技能书 0.01%  D 99.99%");
  // At most two decimals are shown, and trailing zeros are dropped.
  EXPECT_EQ(PercentText(49.0), "49%");
  EXPECT_EQ(PercentText(0.9), "0.9%");
  EXPECT_EQ(PercentText(1.0 / 3), "0.33%");
}

TEST(WorkshopRules, AttributeBaseTable) {
  const int hp[5] = {10, 12, 14, 16, 20};
  for (int g = 0; g < 5; ++g)
    for (int q = 0; q < 5; ++q) {
      // The top grade with the top quality breaks the pattern for attributes 1 to 8: the formulas
      // would give 18 and 9, the table has 20 and 10. Attribute 0 needs no exception, as 5*20 is
      // already 100.
      const bool top = g == 4 && q == 4;
      EXPECT_EQ(GetEquipAttributeBase品质(0, g, q), (q + 1) * hp[g]);
      EXPECT_EQ(GetEquipAttributeBase品质(1, g, q), top ? 20 : 2 * (g + q + 1)) << g << q;
      for (int a = 2; a <= 8; ++a) EXPECT_EQ(GetEquipAttributeBase品质(a, g, q), top ? 10 : g + q + 1);
    }
  EXPECT_EQ(GetEquipAttributeBase品质(0, 4, 4), 100);
  // A damaged record reads the nearest row instead of outside the table.
  EXPECT_EQ(GetEquipAttributeBase品质(1, 9, -3), GetEquipAttributeBase品质(1, 4, 0));
}

// The cases fit level * (grade + 1) * factor, where the factor is 1 from level 1, 2 from 5, 4 from
// 20, 6 from 40, 8 from 60 and 10 from 80. Level 20 at grade 1 costs 20*2*4=160.
TEST(WorkshopRules, EnhanceCosts) {
  struct Case {
    int level, grade, cost;
  } cases[] = {{1, 0, 1}, {4, 4, 20}, {5, 0, 10}, {19, 0, 38}, {20, 1, 160}, {40, 0, 240},
               {60, 0, 480}, {79, 0, 632}, {80, 0, 800}, {99, 4, 4950}};
  for (const Case& c : cases) EXPECT_EQ(EnhanceCost(c.level, c.grade), c.cost) << c.level << "/" << c.grade;
}

TEST(WorkshopRules, RefineCostsAndBands) {
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(RefineMoneyCost(g), 50 * (g + 1));
    EXPECT_EQ(RefineGemCost(g), g + 1);
    EXPECT_EQ(EnchantCost(g), 50 * (g + 1));
  }
  struct Band {
    int a, quality;
  };
  for (Band b : {Band{84, 0}, Band{85, 1}, Band{94, 1}, Band{95, 2}, Band{99, 2}, Band{100, 3}})
    EXPECT_EQ(RefineMoneyQuality(b.a), b.quality) << b.a;
  for (Band b : {Band{80, 0}, Band{81, 1}, Band{94, 1}, Band{104, 2}, Band{109, 3}, Band{110, 4}})
    EXPECT_EQ(RefineGemQuality(b.a, 0), b.quality) << b.a;
  // VIP 2 adds one to the gem roll as well: 109 becomes 110, and 80 becomes 81.
  EXPECT_EQ(RefineGemQuality(109, 2), 4);
  EXPECT_EQ(RefineGemQuality(80, 2), 1);
  auto gem0 = RefineGemChances(0);
  // Gem chances are percentages of 110 possible rolls, so this turns them back into a number of
  // rolls: 80 for quality 0 and 1 for quality 4.
  EXPECT_NEAR(gem0[0] * 110 / 100, 80, 1e-9);
  EXPECT_NEAR(gem0[4] * 110 / 100, 1, 1e-9);
  EXPECT_EQ(RefineChanceText(RefineMoneyChances()), "D 84% C 10% B 5% A 1%");
}

namespace {
// Hands out the given draws in order and records each range asked for.
struct ScriptedRng : Rng {
  std::vector<int> draws;
  std::vector<std::pair<int, int>> asked;
  std::size_t next = 0;
  // The range is recorded before the draw is taken. One draw more than scripted makes at() throw,
  // which fails the test; a draw is not checked against its range, so tests compare asked for
  // that.
  int Range(int min, int maxExclusive) override {
    asked.emplace_back(min, maxExclusive);
    return draws.at(next++);
  }
  float Range(float, float) override { return 0; }
};
}  // namespace

TEST(WorkshopRules, EnchantDrawsCountThenAttributeAndLevelPerPlace) {
  DataGoods sword;
  sword.品阶 = 3;  // A: up to four places
  sword.品质 = 2;
  sword.listAttribute附加 = MakeList<DataAttribute>(7);
  (*sword.listAttribute附加)[6] = std::make_shared<DataAttribute>(0, 1, 0);
  ScriptedRng rng;
  rng.draws = {2, 1, 2, 1, 2};  // two places: 攻击 at level 2, twice
  Enchant(sword, 9, rng);
  // Upper ends are exclusive: grade 3 allows 1 to 4 places, the 9 passed in gives attributes 0 to
  // 8, and quality 2 gives levels 0 to 2.
  const std::vector<std::pair<int, int>> asked = {{1, 5}, {0, 9}, {0, 3}, {0, 9}, {0, 3}};
  EXPECT_EQ(rng.asked, asked);
  auto& places = *sword.listAttribute附加;
  ASSERT_TRUE(places[0] && places[1]);
  // The value comes from the base table: 2*(3+2+1)=12.
  EXPECT_EQ(places[0]->attribute, GetEquipAttributeBase品质(1, 3, 2));
  EXPECT_EQ(places[0]->attributeLevel, 2);
  EXPECT_EQ(places[1]->attributeIndex, 1) << "the same attribute may come twice";
  // This covers place 6, which was filled beforehand, so enchanting clears the old attributes and
  // does not add to them.
  for (int i = 2; i < 7; ++i) EXPECT_FALSE(places[i]) << i;

  // Quality 0 only ever draws level 0; a record without its places gets seven.
  DataGoods plain;
  ScriptedRng one;
  one.draws = {1, 4, 0};
  Enchant(plain, 9, one);
  EXPECT_EQ(one.asked[2], std::make_pair(0, 1));
  ASSERT_TRUE(plain.listAttribute附加);
  EXPECT_EQ(plain.listAttribute附加->size(), 7u);
}

TEST(ChestRules, DrawsComeInTheirOrder) {
  ScriptedRng rng;
  // 600 is the last value for chest 2 and gives the book; then a=80 falls in the band of grade 2.
  // Chest 2 does not depend on c, but skipping that draw would shift every later one.
  rng.draws = {600, 80, 1};
  EXPECT_TRUE(RollSkill(2, rng));
  EXPECT_EQ(RollEquipGrade(2, 0, rng), 2);
  const std::vector<std::pair<int, int>> asked = {{1, 601}, {1, 101}, {1, 111}};
  EXPECT_EQ(rng.asked, asked) << "a and c are both drawn, a first, whatever the grade";
}
