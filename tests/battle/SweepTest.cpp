// The sweep and the forecast on the tower page: swept fights pay exactly what the same fights
// pay, a refusal without a floor below the highest, cancel, and the forecast's count and
// share; the window's battle is the battle FightAlone fights for the same seed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "battle/BattleContext.h"
#include "battle/BattleRun.h"
#include "battle/RewardRules.h"
#include "battle/TrialArmy.h"
#include "battle/扫荡Ctl.h"
#include "inventory/InventoryRules.h"
#include "platform/core/World.h"
#include "state/DataManager.h"
#include "state/TopInfo.h"
#include "support/Harness.h"

namespace {

class Sweep : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.press("新手Panel.btSure"));
    DataManager& dm = *DataManager::Instance;
    DeployTrialArmy(dm, {1, 10, true});
    dm.Player().moTa最高层 = 6;
    dm.Player().moTa当前层 = 3;
    dm.listDataGoods临时->clear();
    // Shown again now that there are generals: the cover lifts.
    ASSERT_TRUE(h.toggle("BottomCtl.listToggle[1]", true));
    ASSERT_TRUE(h.toggle("BottomCtl.listToggle[0]", true));
    h.frames(1);
  }
  扫荡Ctl& Ctl() { return *h.world().FindComponent<扫荡Ctl>(); }
  // Runs frames until the sweep is no longer running (each frame waits a little for the workers).
  void WaitForSweep() {
    for (int i = 0; i < 6000 && Ctl().Sweeping(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      h.frames(1);
    }
    ASSERT_FALSE(Ctl().Sweeping());
  }
  DataPlayer& Player() { return DataManager::Instance->Player(); }

  GameHarness h{HarnessOptions{.firstScene = "GameMain"}};
};

TEST_F(Sweep, PaysWhatTheSameFightsWithTheSameSeedsPay) {
  DataManager& dm = *DataManager::Instance;
  BattleRecords base = HandOverOf(dm);
  base.type征途魔塔 = "魔塔";
  base.层数 = 1;
  const BattleRecords before = Snapshot(base);
  const int money = Player().money;
  { ScriptResult r = h.run("type 扫荡Ctl.input层数 1"); ASSERT_TRUE(r.ok) << r.message; }
  ASSERT_TRUE(h.press("扫荡Ctl.bt10次"));
  ASSERT_TRUE(h.press("扫荡Ctl.bt扫荡"));
  EXPECT_TRUE(h.visible("扫荡Ctl.bt取消"));
  WaitForSweep();
  扫荡Ctl& s = Ctl();
  ASSERT_EQ(s.sweepPaid, 10);
  ASSERT_EQ(s.sweepSeeds.size(), 10u);

  // The same ten fights one after the other, the battles themselves paying into one player.
  auto player = std::make_shared<DataPlayer>(*before.player);
  auto chests = MakeList<DataGoods>();
  int won = 0;
  for (std::uint64_t seed : s.sweepSeeds) {
    BattleRecords r = Snapshot(before);
    r.player = player;
    r.listDataGoods临时 = chests;
    won += FightAlone(r, seed).winner == "我军";
  }
  EXPECT_EQ(Player().money, player->money);
  EXPECT_EQ(Player().exp, player->exp);
  EXPECT_EQ(Player().levelTeam, player->levelTeam);
  EXPECT_GT(Player().money, money);
  EXPECT_EQ(s.sweepWon, won);
  EXPECT_EQ(s.sweepSilver, Player().money - money);
  EXPECT_EQ(s.sweepChests, static_cast<int>(chests->size()));
  EXPECT_EQ(h.text("扫荡Ctl.textProgress"), "扫荡完成: 第 1 层 10 场");
  EXPECT_TRUE(h.visible("扫荡Ctl.bt扫荡"));

  // The top bar stays on screen through the sweep and shows every figure as paid.
  const DataPlayer& p = Player();
  EXPECT_GT(p.levelTeam, before.player->levelTeam) << "the sweep should level the team for this check";
  EXPECT_EQ(h.text("TopInfo.textLevel"), "等级:" + std::to_string(p.levelTeam));
  EXPECT_EQ(h.text("TopInfo.textExp"),
            "经验:" + std::to_string(p.exp) + "/" + std::to_string(ExpForNextLevel(p.levelTeam)));
  EXPECT_EQ(h.text("TopInfo.textMoney"), h.world().FindComponent<TopInfo>()->GetMoney(p.money));
  EXPECT_EQ(h.text("TopInfo.textGem"), std::to_string(p.gem));
  EXPECT_EQ(h.text("TopInfo.textVip"), "VIP " + std::to_string(p.vip));
}

// With the bag full the chests a sweep wins wait outside it; the summary says so.
TEST_F(Sweep, WithTheBagFullTheSummarySaysTheChestsWait) {
  DataManager& dm = *DataManager::Instance;
  for (auto& entry : *dm.listInventory)
    if (!entry) entry = inventory::MakeChest("盾牌", 0), entry->amount = 99, entry->isStackable = false;
  dm.listDataGoods临时->push_back(inventory::MakeChest("剑", 2));  // won before, still waiting
  { ScriptResult r = h.run("type 扫荡Ctl.input层数 1"); ASSERT_TRUE(r.ok) << r.message; }
  ASSERT_TRUE(h.press("扫荡Ctl.bt1次"));
  ASSERT_TRUE(h.press("扫荡Ctl.bt扫荡"));
  WaitForSweep();
  EXPECT_EQ(h.text("扫荡Ctl.textProgress"), "扫荡完成: 第 1 层 1 场 · 背包已满,宝箱待放入");
  // Room made and saved: the chests go in, and the next summary is the plain one.
  for (auto& entry : *dm.listInventory) entry = nullptr;
  ASSERT_TRUE(h.press("扫荡Ctl.bt扫荡"));
  WaitForSweep();
  EXPECT_TRUE(dm.listDataGoods临时->empty());
  EXPECT_EQ(h.text("扫荡Ctl.textProgress"), "扫荡完成: 第 1 层 1 场");
}

// The summary's experience is what the record gained: none at the top team level.
TEST_F(Sweep, AtTheTopTeamLevelTheSummaryCountsNoExperience) {
  Player().levelTeam = 100;
  Player().exp = 7;
  { ScriptResult r = h.run("type 扫荡Ctl.input层数 1"); ASSERT_TRUE(r.ok) << r.message; }
  ASSERT_TRUE(h.press("扫荡Ctl.bt1次"));
  ASSERT_TRUE(h.press("扫荡Ctl.bt扫荡"));
  WaitForSweep();
  ASSERT_GT(Ctl().sweepSilver, 0) << "the fight killed something";
  EXPECT_EQ(Player().exp, 7);
  EXPECT_EQ(Ctl().sweepExp, 0);
  EXPECT_NE(h.text("扫荡Ctl.text结果").find("经验 +0 "), std::string::npos) << h.text("扫荡Ctl.text结果");
}

TEST_F(Sweep, OnlyBelowTheHighestFloorAndCancelPaysNoMore) {
  Player().moTa最高层 = 1;
  ASSERT_TRUE(h.press("扫荡Ctl.bt扫荡"));
  EXPECT_FALSE(Ctl().Sweeping());
  EXPECT_EQ(h.text("GameManager.tipsTextCtl.textContent"), "没有可扫荡的楼层: 通关更高一层后再来");
  Player().moTa最高层 = 6;
  ASSERT_TRUE(h.run("type 扫荡Ctl.input层数 9").ok);
  ASSERT_TRUE(h.press("扫荡Ctl.btMax"));
  ASSERT_TRUE(h.press("扫荡Ctl.bt扫荡"));
  EXPECT_EQ(Ctl().sweepFloor, 5) << "clamped below the highest";
  EXPECT_GE(Ctl().sweepCount, 1);
  ASSERT_TRUE(h.press("扫荡Ctl.bt取消"));
  EXPECT_FALSE(Ctl().Sweeping());
  const int money = Player().money, paid = Ctl().sweepPaid;
  h.frames(30);
  EXPECT_EQ(Player().money, money);
  EXPECT_EQ(Ctl().sweepPaid, paid);
  EXPECT_LT(paid, Ctl().sweepCount);
}

TEST_F(Sweep, TheForecastCountsTheFightsFinishedAndTheirWins) {
  Forecast f = Summarise({});
  EXPECT_EQ(f.finished, 0);
  FloorOutcome a, b, c;
  a.decided = true, a.winner = "我军", a.seconds = 10;
  b.decided = false, b.winner = "未分胜负", b.seconds = 600;
  c.decided = true, c.winner = "敌军", c.seconds = 30;
  f = Summarise({a, b, c});
  EXPECT_EQ(f.finished, 3);
  EXPECT_EQ(f.won, 1) << "a fight at the cap is not won";
  EXPECT_EQ(f.medianSeconds, 30);
  EXPECT_EQ(Summarise({a, c}).medianSeconds, 20);

  // On the page: the current floor, counted up to all sixteen.
  for (int i = 0; i < 6000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    h.frames(1);
    if (h.text("扫荡Ctl.text预测").find("(16/16 场)") != std::string::npos) break;
  }
  EXPECT_EQ(h.text("扫荡Ctl.text预测").rfind("胜率预测 (第 3 层): 100%   中位时长 ", 0), 0u) << h.text("扫荡Ctl.text预测");
  EXPECT_NE(h.text("扫荡Ctl.text预测").find("(16/16 场)"), std::string::npos);
}

TEST_F(Sweep, TheWindowsBattleIsTheBattleFoughtAloneWithItsSeed) {
  DataManager& dm = *DataManager::Instance;
  HandOverFloor(dm, 1);
  const BattleRecords before = Snapshot(HandOverOf(dm));
  ASSERT_TRUE(h.run("scene BattleField").ok);
  const FloorOutcome window = FightFloor(h.world(), kFightStep, kFightCapSeconds);
  const std::uint64_t seed = BattleOf(h.world())->Seed();
  const FloorOutcome alone = FightAlone(Snapshot(before), seed);
  EXPECT_EQ(SummaryLine(window), SummaryLine(alone));
  EXPECT_EQ(StatsJson(window.stats), StatsJson(alone.stats));
}

}  // namespace
