// Whole battles in a headless game: set-up, fights that end, determinism, the result panel.
#include <gtest/gtest.h>

#include "battle/BattleRun.h"
#include "battle/FightManager.h"
#include "battle/TrialArmy.h"
#include "platform/core/Random.h"
#include "state/DataManager.h"
#include "support/Harness.h"

namespace {

class BattleField : public ::testing::Test {
 protected:
  // Deploys the army and loads the battle of that floor.
  void Enter(const TrialArmy& army, int floor, int highest) {
    DataManager& dm = *DataManager::Instance;
    DeployTrialArmy(dm, army);
    dm.Player().moTa最高层 = highest;
    dm.Player().moTa当前层 = floor;
    HandOverFloor(dm, floor);
    ASSERT_TRUE(h.run("scene BattleField").ok);
  }

  GameHarness h{HarnessOptions{.firstScene = "GameMain"}};
};

TEST_F(BattleField, FullFloorEnds) {
  Enter({5, 100, true}, 1, 1);
  const FightManager& fm = *FightManager::Instance;
  EXPECT_EQ(fm.list我军武将.size(), 5u);
  EXPECT_EQ(fm.list我军.size(), 105u);
  EXPECT_EQ(fm.list敌军.size(), 100u);
  FloorOutcome o = FightFloor(h.world(), 1.0f / 60.0f, 300.0);
  std::printf("%s\n", SummaryLine(o).c_str());
  EXPECT_TRUE(o.decided);
  EXPECT_EQ(o.winner, "我军");
}

}  // namespace
