/*
 * Checks the roster rules on bare records, with no pages and no game. Paging works on plain
 * numbers, handing over a legion changes the general and the legion list together, and placing a
 * general writes both the record and the formation list.
 */
#include <gtest/gtest.h>

#include "roster/RecruitRules.h"
#include "roster/RosterRules.h"

namespace {

// An empty list gives 0, and so does moving right from index 5 of 3, so an index left over from a
// longer list comes back into range.
TEST(Paging, WrapsAroundBothEnds) {
  struct Case {
    int current, count;
    const char* direction;
    int next;
  };
  const Case cases[] = {
      {0, 3, "left", 2}, {2, 3, "right", 0}, {1, 3, "left", 0}, {1, 3, "right", 2},
      {0, 1, "left", 0}, {0, 1, "right", 0}, {0, 0, "left", 0}, {5, 3, "right", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PageIndex(c.current, c.count, c.direction), c.next)
        << c.current << " of " << c.count << " " << c.direction;
}

// The general refers to its legion by name, so the rule also takes the whole list, where the
// previous legion can be freed.
struct HandOver : ::testing::Test {
  List<DataCha> legions{NewLegion(DataCha("尖刺龟", 40, 1, 3, 2)), NewLegion(DataCha("蝙蝠", 20, 4, 1, 2))};
  Ref<DataCha> general = NewGeneral("关羽");
};

TEST_F(HandOver, FirstLegionIsTaken) {
  HandLegionTo(*general, *legions[0], legions);
  EXPECT_TRUE(general->is军团);
  EXPECT_EQ(general->name军团, "尖刺龟");
  EXPECT_TRUE(legions[0]->isChose);
  EXPECT_FALSE(legions[1]->isChose);
}

TEST_F(HandOver, ChoosingAnotherFreesThePreviousLegion) {
  HandLegionTo(*general, *legions[0], legions);
  HandLegionTo(*general, *legions[1], legions);
  EXPECT_FALSE(legions[0]->isChose);
  EXPECT_TRUE(legions[1]->isChose);
  EXPECT_EQ(general->name军团, "蝙蝠");
  EXPECT_EQ(CurrentLegionText(*general), "当前军团:蝙蝠");
}

TEST(LegionTexts, ShowSizeOnlyWithALegion) {
  auto g = NewGeneral("关羽");
  g->level = 25;
  EXPECT_EQ(CurrentLegionText(*g), "当前军团:暂无");
  EXPECT_EQ(LegionSizeText(*g), "军团数量: 0");
  g->is军团 = true;
  g->name军团 = "恶魔";
  EXPECT_EQ(LegionSizeText(*g), "军团数量:12");
}

// Rows are five slots wide and 3 apart in z. Slot 14 is row 2, column 4, giving x 22 and z -6.
TEST(Formation, SlotGivesColumnAndRowPosition) {
  struct Case {
    int slot, x, z;
  };
  const Case cases[] = {{0, -22, 0}, {4, 22, 0}, {7, 0, -3}, {14, 22, -6}, {10, -22, -6}};
  for (const auto& c : cases) {
    std::vector<OptStr> formation(kFormationSlots);
    auto g = NewGeneral("张飞");
    ASSERT_TRUE(PlaceInFormation(*g, formation, c.slot));
    EXPECT_TRUE(g->is布阵);
    EXPECT_EQ(g->x, c.x) << c.slot;
    EXPECT_EQ(g->z, c.z) << c.slot;
    EXPECT_EQ(formation[c.slot], "张飞");
  }
  std::vector<OptStr> formation(kFormationSlots);
  auto g = NewGeneral("张飞");
  // Slot 14 is accepted above and 15 is refused, with the general left unplaced.
  EXPECT_FALSE(PlaceInFormation(*g, formation, 15));
  EXPECT_FALSE(g->is布阵);
}

}  // namespace
