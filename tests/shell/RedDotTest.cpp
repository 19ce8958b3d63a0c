// The red dots: the rules that decide them, and the dots on the main screen appearing,
// going away after the action, and (for new goods) lasting across a restart.
#include <gtest/gtest.h>

#include "inventory/InventoryRules.h"
#include "platform/core/World.h"
#include "roster/RecruitRules.h"
#include "roster/UpgradeRules.h"
#include "screens/Pages.h"
#include "shell/RedDotRules.h"
#include "state/DataManager.h"
#include "support/Harness.h"
#include "support/ShippedContent.h"

namespace {

// --- the rules -----------------------------------------------------------------------------------

DataPlayer PlayerWith(int money, int gem, int levelTeam, int vip = 0) {
  DataPlayer p;
  p.money = money;
  p.gem = gem;
  p.levelTeam = levelTeam;
  p.vip = vip;
  return p;
}

DataCha Unit(int level, int points = 0, int grade = 0) {
  DataCha c;
  c.name = "单位";
  c.level = level;
  c.剩余点数 = points;
  c.品阶 = grade;
  return c;
}

TEST(RedDotRules, AGeneralOffersItsPointsAndALevelUpThePlayerCanPayFor) {
  struct Case {
    int level, points, spare, levelTeam;  // spare: silver beyond the level-up price
    bool points_, levelUp;
  };
  const Case cases[] = {
      {1, 0, 10000, 1, false, false},  // at the team level: no level-up
      {1, 5, 10000, 1, true, false},
      {30, 0, 0, 50, false, true},     // an equal balance pays
      {30, 0, -1, 50, false, false},
      {30, 2, -1, 50, true, false},
      {4, 0, 1000000, 4, false, false},
  };
  for (const Case& c : cases) {
    const int money = LevelUpPrice(c.level) + c.spare;
    UnitDots d = GeneralDots(Unit(c.level, c.points), PlayerWith(money, 0, c.levelTeam));
    EXPECT_EQ(d.points, c.points_) << c.level << " " << c.points << " " << c.spare;
    EXPECT_EQ(d.levelUp, c.levelUp) << c.level << " " << c.spare << " " << c.levelTeam;
    EXPECT_FALSE(d.gradeMoney || d.gradeGem);
  }
}

TEST(RedDotRules, ALegionOffersALevelUpAndAGradeUpInEitherCurrency) {
  struct Case {
    int level, grade, money, gem, levelTeam;
    bool levelUp, gradeMoney, gradeGem;
  };
  const Case cases[] = {
      {1, 0, 99999, 99, 1, false, false, false},
      {1, 0, 100000, 99, 1, false, true, false},   // grade 0 -> 1: 100000 silver or 100 gems
      {1, 0, 0, 100, 1, false, false, true},
      {1, 1, 100000, 100, 1, false, false, false},  // grade 1 -> 2 costs twice as much
      {1, 4, 10000000, 10000, 1, false, false, false},  // the top grade
      {2, 4, 1000, 0, 3, true, false, false},
  };
  for (const Case& c : cases) {
    UnitDots d = LegionDots(Unit(c.level, 0, c.grade), PlayerWith(c.money, c.gem, c.levelTeam));
    EXPECT_EQ(d.levelUp, c.levelUp) << c.level << "/" << c.grade << " " << c.money;
    EXPECT_EQ(d.gradeMoney, c.gradeMoney) << c.grade << " " << c.money;
    EXPECT_EQ(d.gradeGem, c.gradeGem) << c.grade << " " << c.gem;
    EXPECT_FALSE(d.points);
  }
}

TEST(RedDotRules, VipRowsAndRecruitsAndTheTabsThatSumThemUp) {
  DataPlayer p = PlayerWith(10000, 100, 1, 2);
  auto rows = MakeList<DataVip>();
  for (int i = 0; i < 4; ++i) rows->push_back(std::make_shared<DataVip>(i + 1, i * 5 + 1, "盔甲", false, false));
  (*rows)[1]->is已领取 = true;
  auto generals = MakeList<DataCha>();
  const Content& content = ShippedContent();
  DotState s{.player = &p, .generals = generals.get(), .vipRows = rows.get(), .content = &content};

  RedDots d = ComputeRedDots(s);
  EXPECT_EQ(d.vipRows, (std::vector<bool>{true, false, false, false})) << "reached, claimed, ahead, ahead";
  EXPECT_TRUE(d.AnyVip());
  // The first general is free; each next one costs 500000 silver or 500 gems.
  EXPECT_EQ(d.recruitGenerals, std::vector<bool>(content.generals.size(), true));
  generals->push_back(NewGeneral(content.generals[0].name));
  s.freeGeneralUsed = true;
  d = ComputeRedDots(s);
  EXPECT_EQ(d.recruitGenerals, std::vector<bool>(content.generals.size(), false));
  EXPECT_TRUE(d.AnyGeneral()) << "the recruit's five points";
  p.gem = 500;
  d = ComputeRedDots(s);
  EXPECT_FALSE(d.recruitGenerals[0]) << "already recruited";
  EXPECT_TRUE(d.recruitGenerals[1]);

  EXPECT_TRUE(RedDots::AnyOther({UnitDots{}, UnitDots{.points = true}}, 0));
  EXPECT_FALSE(RedDots::AnyOther({UnitDots{}, UnitDots{.points = true}}, 1));
}

Ref<DataGoods> Goods(const std::string& name, bool stackable = false, int amount = 1) {
  auto g = std::make_shared<DataGoods>();
  g->name = name;
  g->isStackable = stackable;
  g->amount = amount;
  return g;
}

TEST(RedDotRules, NewGoodsAreWhatIsOwnedMoreOftenThanWhenTheBagWasSeen) {
  List<DataGoods> bag{Goods("黑铁剑"), nullptr, Goods("宝箱0", true, 3)};
  auto general = std::make_shared<DataCha>(Unit(1));
  general->listEquip = MakeList<DataGoods>(9);
  List<DataCha> generals{general};
  const GoodsCount seen = OwnedGoods(bag, generals, {});
  EXPECT_EQ(seen, (GoodsCount{{"黑铁剑", 1}, {"宝箱0", 3}}));
  EXPECT_EQ(ParseGoodsCount(GoodsCountText(seen)), seen);

  // Putting the sword on is no news; a fourth chest and a second sword are.
  (*general->listEquip)[1] = bag[0];
  bag[0] = nullptr;
  EXPECT_FALSE(HasNewGoods(OwnedGoods(bag, generals, {}), seen));
  bag[2]->amount = 4;
  EXPECT_TRUE(HasNewGoods(OwnedGoods(bag, generals, {}), seen));
  bag[2]->amount = 2;  // fewer is no news either
  EXPECT_FALSE(HasNewGoods(OwnedGoods(bag, generals, {}), seen));
  bag[1] = Goods("黑铁剑");
  EXPECT_TRUE(HasNewGoods(OwnedGoods(bag, generals, {}), seen));

  // A damaged value reads as nothing seen rather than failing.
  EXPECT_EQ(ParseGoodsCount("黑铁剑\tzwei\n\t3\n宝箱0\t2\nno tab\n"), (GoodsCount{{"宝箱0", 2}}));
}

// --- on the main screen ----------------------------------------------------------------------------

class RedDotScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.type("开始Panel.input名字", "测试玩家"));
    ASSERT_TRUE(h.press("开始Panel.buttonBegin"));
    h.frames(1);
    ASSERT_TRUE(h.press("新手Panel.btSure"));
    h.frames(1);
  }
  // Whether the dot on this widget (a driver target) shows.
  bool Dot(const std::string& host) { return h.visible(host + "/RedDot"); }
  static std::string TabTarget(const std::string& tab) {
    int index = 0;
    while (index < 9 && kTabNames[index] != tab) ++index;
    return "BottomCtl.listToggle[" + std::to_string(index) + "]";
  }
  bool TabDot(const std::string& tab) { return Dot(TabTarget(tab)); }
  void Tab(const std::string& tab) {
    ASSERT_TRUE(h.toggle(TabTarget(tab), true));
    h.frames(1);
  }
  void Run(const std::string& script) {
    ScriptResult r = h.run(script);
    ASSERT_TRUE(r.ok) << r.message;
  }

  GameHarness h;
};

TEST_F(RedDotScreen, RecruitPointsAndLevelUpDotsComeAndGoWithWhatCanBeDone) {
  EXPECT_TRUE(TabDot("招募")) << "the first general and legion are free";
  EXPECT_FALSE(TabDot("队伍"));
  Tab("招募");
  EXPECT_TRUE(Dot("招募Ctl.list武将[0]"));
  Run("press 招募Ctl.list武将[0]\npress 招募Ctl.btMoney\nseconds 0.3");
  EXPECT_FALSE(Dot("招募Ctl.list武将[0]"));
  EXPECT_FALSE(Dot("招募Ctl.list武将[1]")) << "the next general costs 500000 silver or 500 gems";
  EXPECT_TRUE(TabDot("招募")) << "the free legion is still there";
  Run("press 招募Ctl.list军团[0]\npress 招募Ctl.btMoney\nseconds 0.3");
  // 10000 silver and 100 gems: the new legion's grade-up (100 gems) is affordable, the
  // ordinary legions (300000 silver or 200 gems) are not.
  EXPECT_FALSE(TabDot("招募"));
  EXPECT_TRUE(TabDot("军团"));

  // The recruit's five points: on the tab and on every + of the point rows, until spent.
  EXPECT_TRUE(TabDot("队伍"));
  Tab("队伍");
  EXPECT_TRUE(Dot("TeamCtl.teamUpgrade.list点数分配[0]/Add"));
  EXPECT_FALSE(Dot("TeamCtl.teamUpgrade.btMoney")) << "level 1 at team level 1";
  Run("press TeamCtl.teamUpgrade.list点数分配[0]/Add\nseconds 0.3");
  EXPECT_TRUE(TabDot("队伍")) << "points are spent only on confirming";
  for (int i = 0; i < 4; ++i) Run("press TeamCtl.teamUpgrade.list点数分配[1]/Add");
  Run("press TeamCtl.teamUpgrade.bt点数分配确认\nframes 1");  // the unit's notice: at once
  EXPECT_FALSE(Dot("TeamCtl.teamUpgrade.list点数分配[0]/Add"));
  EXPECT_FALSE(TabDot("队伍"));

  // A higher team level makes the level-up payable; levelling up to it takes the dot away.
  Run("set state.listPlayer[0].levelTeam 3\nseconds 0.3");
  EXPECT_TRUE(TabDot("队伍"));
  EXPECT_TRUE(Dot("TeamCtl.teamUpgrade.btMoney"));
  Run("press TeamCtl.teamUpgrade.btMoney\nseconds 0.3");
  EXPECT_TRUE(TabDot("队伍")) << "five new points with the level";
  Run("press TeamCtl.teamUpgrade.btMoney\nseconds 0.3");
  EXPECT_FALSE(Dot("TeamCtl.teamUpgrade.btMoney")) << "level 3 at team level 3";

  // The legion's grade-up in gems.
  Tab("军团");
  EXPECT_TRUE(Dot("军团Ctl.军团品阶.btGem"));
  EXPECT_FALSE(Dot("军团Ctl.军团品阶.btMoney"));
  Run("press 军团Ctl.军团品阶.btGem\nframes 1");
  EXPECT_FALSE(Dot("军团Ctl.军团品阶.btGem"));
}

TEST_F(RedDotScreen, AClaimableVipRowDotsTheTab) {
  EXPECT_FALSE(TabDot("VIP"));
  Run("set state.listPlayer[0].vip 1\nseconds 0.3");
  EXPECT_TRUE(TabDot("VIP"));
  Run("set state.listVip[0].is已领取 true\nseconds 0.3");
  EXPECT_FALSE(TabDot("VIP"));
}

TEST_F(RedDotScreen, NewGoodsDotTheBagUntilItIsOpenedAcrossRestarts) {
  EXPECT_FALSE(TabDot("背包"));
  (*DataManager::Instance->listInventory)[0] = inventory::MakeChest("剑", 0);
  h.seconds(0.3);  // no notice for a change made behind the game's back: the periodic check
  EXPECT_TRUE(TabDot("背包"));

  h.restart();
  ASSERT_TRUE(h.press("开始Panel.buttonBegin"));
  h.frames(2);
  EXPECT_TRUE(TabDot("背包")) << "not seen yet";
  Tab("背包");
  Tab("魔塔");
  EXPECT_FALSE(TabDot("背包"));

  h.restart();
  ASSERT_TRUE(h.press("开始Panel.buttonBegin"));
  h.frames(2);
  EXPECT_FALSE(TabDot("背包")) << "seen before the restart";
}

}  // namespace
