/*
 * Checks the arithmetic of making a unit stronger: prices by level and by grade, what each step
 * adds to the unit, and how free points are spent. The rules are called directly on freshly made
 * units, without a running game. Points move in two stages: StartDistribution copies what is free
 * into a PendingPoints, and the general changes only when ConfirmPoints is called.
 */
#include <gtest/gtest.h>

#include "roster/RecruitRules.h"
#include "roster/UpgradeRules.h"

namespace {

TEST(LevelUpPrice, IsLevelTimesTheStepOfItsBand) {
  // The pairs sit on both sides of each band edge: 4 costs 4 × 1 but 5 costs 5 × 10, 39 costs 39 ×
  // 20 but 40 costs 40 × 30. From level 1000 the price is 0.
  const std::pair<int, int> cases[] = {
      {1, 1},     {4, 4},       {5, 50},       {19, 190},     {20, 400},    {39, 780}, {40, 1200},
      {59, 1770}, {60, 2400},   {79, 3160},    {80, 4000},    {999, 49950}, {1000, 0},
  };
  for (auto [level, price] : cases) EXPECT_EQ(LevelUpPrice(level), price) << "level " << level;
}

TEST(LevelUp, StaysBelowTheTeamLevelAndGivesFivePoints) {
  EXPECT_FALSE(CanLevelUp(1, 1));
  EXPECT_TRUE(CanLevelUp(1, 2));
  EXPECT_FALSE(CanLevelUp(3, 2));

  // A new general is level 1 with 5 points, so one level-up makes 10.
  auto g = NewGeneral("关羽");
  LevelUpGeneral(*g);
  EXPECT_EQ(g->level, 2);
  EXPECT_EQ(g->剩余点数, 10);
}

TEST(GradeUp, PricesAndGrowthFollowTheGrade) {
  struct Case {
    int grade, money, gem, hpAfter;
  };
  const Case cases[] = {{0, 100000, 100, 80}, {1, 200000, 200, 120}, {2, 300000, 300, 160}, {3, 400000, 400, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grade);
    EXPECT_EQ(GradeUpMoney(c.grade), c.money);
    EXPECT_EQ(GradeUpGem(c.grade), c.gem);
    EXPECT_TRUE(CanGradeUp(c.grade));
    // Growth comes from the base and the new grade, not from the growth held before: base 40 at
    // grade 0 gives 40 × 2 = 80, at grade 3 it gives 40 × 5 = 200.
    auto l = NewLegion(DataCha("尖刺龟", 40, 1, 3, 2.0f));
    l->品阶 = c.grade;
    GradeUpLegion(*l);
    EXPECT_EQ(l->品阶, c.grade + 1);
    EXPECT_EQ(l->currentHP成长, c.hpAfter);
    EXPECT_EQ(l->currentAT成长, c.grade + 2);
    EXPECT_EQ(l->currentDF成长, 3 * (c.grade + 2));
  }
  EXPECT_FALSE(CanGradeUp(4));
}

TEST(PointDistribution, PendingPointsMoveOnlyWithinWhatIsFree) {
  auto g = NewGeneral("关羽");
  PendingPoints p = StartDistribution(*g);
  EXPECT_EQ(p.可分配点数, 5);
  EXPECT_FALSE(p.Any());

  for (int i = 0; i < 3; ++i) EXPECT_TRUE(AddPendingPoint(p, 0));
  EXPECT_TRUE(SubtractPendingPoint(p, 0));
  EXPECT_TRUE(SubtractPendingPoint(p, 0));
  EXPECT_EQ(p.体质, 1);
  EXPECT_EQ(p.可分配点数, 4);
  EXPECT_FALSE(SubtractPendingPoint(p, 1)) << "nothing pending on strength";
  // A refused subtraction must not hand out a free point.
  EXPECT_EQ(p.可分配点数, 4);

  ConfirmPoints(*g, p);
  EXPECT_EQ(g->体质, 1);
  EXPECT_EQ(g->剩余点数, 4);

  // The second round can only hand out the 4 points the first one left.
  p = StartDistribution(*g);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(AddPendingPoint(p, 2));
  EXPECT_FALSE(AddPendingPoint(p, 1)) << "no free points left";
  EXPECT_EQ(p.力量, 0);
  EXPECT_EQ(p.耐力, 4);
}

TEST(PointTexts, ReadAsThePanelShowsThem) {
  EXPECT_EQ(PointRowText(0, 3), "体质    3");
  EXPECT_EQ(PointRowText(1, 0), "力量    0");
  EXPECT_EQ(PointRowText(2, 12), "耐力    12");
  EXPECT_EQ(RemainingPointsText(5), "剩余点数:5");
  EXPECT_EQ(LevelUpMoneyText(50), "需银两: 50");
}

}  // namespace
