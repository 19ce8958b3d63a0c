// The formation and tower pages in a headless game, pressed as a player would.
#include <gtest/gtest.h>

#include <string>

#include "battle/魔塔Ctl.h"
#include "platform/store/PrefStore.h"
#include "state/DataManager.h"
#include "support/Harness.h"

namespace {

// Positions in BottomCtl.listToggle, which Tab builds into the control's path. If the bar were
// reordered, the tests would open the wrong pages.
constexpr int kTowerTab = 0;
constexpr int kFormationTab = 1;
constexpr int kTeamTab = 2;
constexpr int kRecruitTab = 4;

// Every test gets a fixture, and so a headless game, of its own. Records are written and read by
// their "state." path, while the pages are driven and read by control path. Recruit has to come
// before Place, since Place counts along the roster that Recruit fills. Both leave their own page
// selected, so a test calls Tab before it looks at another.
class TowerPages : public ::testing::Test {
 protected:
  // The newcomer panel is dismissed before anything else is pressed. The large sum keeps
  // recruiting from depending on what a new player starts with.
  void SetUp() override {
    ASSERT_TRUE(h.press("新手Panel.btSure"));
    Set("state.listPlayer[0].money", "100000000");
  }

  // A failed ASSERT in a helper like this returns from the helper only; the test goes on, so the
  // first failure reported is the one to read.
  void Tab(int index) {
    ASSERT_TRUE(h.toggle("BottomCtl.listToggle[" + std::to_string(index) + "]", true));
    h.frames(1);
  }
  void Set(const std::string& target, const std::string& value) {
    ScriptResult r = h.run("set " + target + " " + value);
    ASSERT_TRUE(r.ok) << r.message;
  }
  // Recruits the generals behind these recruitment buttons, in order.
  void Recruit(std::initializer_list<int> buttons) {
    // Recruits join the roster in the order given, not in button order: after {2, 0, 1}, button
    // 0's general is at roster index 1.
    Tab(kRecruitTab);
    for (int b : buttons) {
      ASSERT_TRUE(h.press("招募Ctl.list武将[" + std::to_string(b) + "]"));
      ASSERT_TRUE(h.press("招募Ctl.btMoney"));
    }
  }
  // Places the roster general at position index into formation slot s.
  void Place(int index, int s) {
    Tab(kFormationTab);
    // The slot must be empty: pressing an occupied one takes its general out instead of opening
    // the add panel.
    ASSERT_TRUE(h.press("布阵.list布阵[" + std::to_string(s) + "]"));
    h.frames(1);
    ASSERT_TRUE(h.visible("TeamCtl.panel添加"));
    // The panel starts at the first of the roster, so index 0 needs no step and index 1 needs one.
    for (int i = 0; i < index; ++i) ASSERT_TRUE(h.press("TeamCtl.btRight"));
    ASSERT_TRUE(h.press("TeamCtl.bt添加武将"));
    h.frames(1);
  }
  std::string Tip() { return h.text("GameManager.tipsTextCtl.textContent"); }
  std::string Sound() { return h.value("AudioManager.audioUI.clip"); }
  std::string State(const std::string& path) { return h.value("state." + path); }

  GameHarness h{HarnessOptions{.firstScene = "GameMain"}};
};

TEST_F(TowerPages, CoversOpenWithTheFirstGeneral) {
  EXPECT_TRUE(h.visible("UnlockCtl#0"));
  Tab(kFormationTab);
  EXPECT_TRUE(h.visible("UnlockCtl#1"));
  Recruit({2});
  Tab(kTowerTab);
  EXPECT_FALSE(h.visible("UnlockCtl#0"));
  Tab(kFormationTab);
  EXPECT_FALSE(h.visible("UnlockCtl#1"));
}

TEST_F(TowerPages, AutoAdvanceIsOffUntilChosenAndStaysChosen) {
  Recruit({2});
  Tab(kTowerTab);
  EXPECT_EQ(h.value("魔塔Ctl.toggle自动下一层.isOn"), "false");
  EXPECT_FALSE(AutoAdvance(h.world()));
  ASSERT_TRUE(h.press("魔塔Ctl.toggle自动下一层"));
  EXPECT_TRUE(AutoAdvance(h.world()));
  // On disk at once, as every preference is: a game killed right after keeps the choice.
  EXPECT_EQ(PrefStore::Open(h.dataDir() + "/prefs.db")->GetInt(kAutoAdvancePref, 0), 1);
  ASSERT_TRUE(h.run("scene GameMain").ok);
  h.frames(1);
  Tab(kTowerTab);
  EXPECT_EQ(h.value("魔塔Ctl.toggle自动下一层.isOn"), "true") << "the choice is kept";
}

// A placement is held twice: the slot in list布阵 holds the name, and the general's own record holds
// the flag and position. Slot 7 gives z -3, and removal must put z back to 0 as well as clear the
// name.
TEST_F(TowerPages, PlacingAndRemovingAGeneralKeepsBothCopiesInStep) {
  Recruit({2});
  Place(0, 7);
  EXPECT_EQ(State("list布阵[7]"), "赵云");
  EXPECT_EQ(State("listTeam[0].is布阵"), "true");
  EXPECT_EQ(State("listTeam[0].x"), "0");
  EXPECT_EQ(State("listTeam[0].z"), "-3");
  EXPECT_FALSE(h.visible("TeamCtl")) << "the general page closes after placing";
  EXPECT_EQ(h.text("布阵.list布阵[7]/Text"), "赵云");

  Tab(kTowerTab);
  EXPECT_TRUE(h.visible("魔塔Ctl.listBt武将[0]"));

  Tab(kFormationTab);
  ASSERT_TRUE(h.press("布阵.list布阵[7]"));
  EXPECT_EQ(State("list布阵[7]"), "null");
  EXPECT_EQ(State("listTeam[0].is布阵"), "false");
  EXPECT_EQ(State("listTeam[0].z"), "0");
  EXPECT_EQ(h.text("布阵.list布阵[7]/Text"), "");
  EXPECT_EQ(Sound(), "click");
  Tab(kTowerTab);
  EXPECT_FALSE(h.visible("魔塔Ctl.listBt武将[0]"));
}

TEST_F(TowerPages, AmbushAndRaidStayLocked) {
  Recruit({2});
  // The team is put at the very level the tip names, so the refusals below are not for want of
  // level.
  Set("state.listPlayer[0].levelTeam", "100");
  Tab(kFormationTab);
  for (const char* b : {"布阵.list伏兵[0]", "布阵.list突袭[2]"}) {
    ASSERT_TRUE(h.press(b));
    EXPECT_EQ(Tip(), "100级解锁");
    EXPECT_EQ(Sound(), "click");
  }
  EXPECT_EQ(State("list布阵[0]"), "null");
}

TEST_F(TowerPages, TypedFloorIsClampedOrLeftAlone) {
  Recruit({2});
  Set("state.listPlayer[0].moTa最高层", "30");
  Set("state.listPlayer[0].moTa当前层", "4");
  Tab(kTowerTab);
  struct Case {
    const char* typed;
    const char* floor;
  };
  // The order matters, as each entry starts from the floor the one before left: "abc" keeps the 8
  // just typed, and "-" keeps the 30 that the oversized number was clamped to.
  const Case cases[] = {{"12", "12"}, {"45", "30"}, {"0", "1"}, {"-7", "1"}, {"", "1"},
                        {"8", "8"},   {"abc", "8"}, {"99999999999", "30"}, {"-", "30"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(h.type("魔塔Ctl.input当前层", c.typed));
    EXPECT_EQ(State("listPlayer[0].moTa当前层"), c.floor) << "typed " << c.typed;
    EXPECT_EQ(h.text("魔塔Ctl.input当前层"), c.floor) << "typed " << c.typed;
  }
  ASSERT_TRUE(h.run("scene GameMain").ok);
  EXPECT_EQ(h.text("魔塔Ctl.text最高层"), "30");
  EXPECT_EQ(h.text("魔塔Ctl.input当前层"), "30");
}

TEST(TypedFloor, Parsing) {
  EXPECT_EQ(TypedFloor(" 7 ", 9), 7);
  EXPECT_EQ(TypedFloor("007", 9), 7);
  EXPECT_EQ(TypedFloor("-99999999999999999999", 9), 1);
  // 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits; expecting the high limit tells
  // clamping from wrapping.
  EXPECT_EQ(TypedFloor("4294967297", 5000000), 5000000);
  // Trailing text rejects the whole input; the leading 1 is not used.
  EXPECT_EQ(TypedFloor("1x", 9), std::nullopt);
  EXPECT_EQ(TypedFloor("+3", 9), 3);
}

TEST_F(TowerPages, EnteringWithoutAFormationIsRefused) {
  Recruit({2});
  Tab(kTowerTab);
  ASSERT_TRUE(h.press("魔塔Ctl.bt当前层"));
  h.frames(1);
  EXPECT_EQ(Tip(), "请先布阵,至少有一名武将上阵");
  EXPECT_EQ(Sound(), "error");
  EXPECT_EQ(h.world().SceneName(), "GameMain");
}

// Buttons go by roster position, not by slot and not closed up: the general in slot 3 shows on
// button 1, with hidden buttons either side.
TEST_F(TowerPages, OnlyDeployedGeneralsOfferAButton) {
  Recruit({2, 0, 1});
  Place(1, 3);  // the second of the roster
  Tab(kTowerTab);
  EXPECT_FALSE(h.visible("魔塔Ctl.listBt武将[0]"));
  EXPECT_TRUE(h.visible("魔塔Ctl.listBt武将[1]"));
  EXPECT_FALSE(h.visible("魔塔Ctl.listBt武将[2]"));
  EXPECT_EQ(h.text("魔塔Ctl.listBt武将[1]"), "关羽");
}

TEST_F(TowerPages, ChoosingColoursTheLabelAndLeavingThePageFallsBackToAuto) {
  Recruit({2});
  Place(0, 2);
  Tab(kTowerTab);
  ASSERT_TRUE(h.press("魔塔Ctl.listBt武将[0]"));
  EXPECT_EQ(h.value("魔塔Ctl.listBt武将[0]/Text.color"), "0,1,0,1");
  EXPECT_EQ(h.value("魔塔Ctl.btAuto/Text.color"), "1,1,1,1");
  EXPECT_EQ(h.value("魔塔Ctl.currentIndex武将"), "0");
  // Leaving the page resets the choice to -1 but not the label's colour, so the battle entered
  // below has no general for the camera to follow.
  Tab(kFormationTab);
  Tab(kTowerTab);
  EXPECT_EQ(h.value("魔塔Ctl.currentIndex武将"), "-1");
  EXPECT_EQ(h.value("魔塔Ctl.listBt武将[0]/Text.color"), "0,1,0,1") << "the colour keeps the last click";
  ASSERT_TRUE(h.press("魔塔Ctl.bt当前层"));
  h.frames(1);
  EXPECT_EQ(h.world().SceneName(), "BattleField");
  EXPECT_FALSE(DataManager::Instance->camera跟随哪个武将.has_value());
}

TEST_F(TowerPages, EnteringAtTheHighestFloorLeavesTheCurrentOne) {
  Recruit({2});
  Place(0, 0);
  // The two floors differ so that the checks can tell them apart: the battle takes 12 while the
  // stored current floor stays 5.
  Set("state.listPlayer[0].moTa最高层", "12");
  Set("state.listPlayer[0].moTa当前层", "5");
  Tab(kTowerTab);
  ASSERT_TRUE(h.press("魔塔Ctl.listBt武将[0]"));
  ASSERT_TRUE(h.press("魔塔Ctl.bt最高层"));
  h.frames(1);
  EXPECT_EQ(h.world().SceneName(), "BattleField");
  const DataManager& dm = *DataManager::Instance;
  EXPECT_EQ(dm.type征途魔塔, "魔塔");
  EXPECT_EQ(dm.层数, 12);
  EXPECT_EQ(dm.camera跟随哪个武将, "赵云");
  EXPECT_EQ(State("listPlayer[0].moTa当前层"), "5");
  EXPECT_EQ(h.value("AudioManager.audioBg.clip"), "fight");
}

}  // namespace
