// The recruitment, general and legion pages in a headless game, pressed as a player would.
#include <gtest/gtest.h>

#include <string>

#include "roster/TeamCtl.h"
#include "roster/TeamEquipSkill.h"
#include "roster/TeamUpgrade.h"
#include "roster/军团Ctl.h"
#include "roster/军团EquipSkill.h"
#include "roster/军团品阶.h"
#include "roster/军团Upgrade.h"
#include "roster/招募Ctl.h"
#include "state/Catalogue.h"
#include "state/GameManager.h"
#include "support/Harness.h"

namespace {

// Positions in BottomCtl.listToggle, which Tab() turns into a toggle path.
constexpr int kFormationTab = 1;
constexpr int kTeamTab = 2;
constexpr int kLegionTab = 3;
constexpr int kRecruitTab = 4;

// Each test gets a new game that starts directly in GameMain. Tests act through script paths and
// read results back as text, both from the widgets and from the saved state, so a rule and its
// display are checked together.
class RosterPages : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs with the 新手Panel still
  // waiting for its button.
  void SetUp() override {
    ASSERT_TRUE(h.press("新手Panel.btSure"));
  }

  // Switches page as the bottom bar does, then runs one frame before anything is read. The ASSERT
  // leaves only this helper when it fails: the calling test is marked failed but carries on.
  void Tab(int index) {
    ASSERT_TRUE(h.toggle("BottomCtl.listToggle[" + std::to_string(index) + "]", true));
    h.frames(1);
  }
  // Writes straight into a value by path, past the rules a player would go through. This is how
  // tests reach a balance or level without earning it.
  void Set(const std::string& target, const std::string& value) {
    ScriptResult r = h.run("set " + target + " " + value);
    ASSERT_TRUE(r.ok) << r.message;
  }
  // Chooses a candidate and pays. The first general and the first ordinary legion cost 0, so they
  // need no balance set beforehand. Later ones do: a refused payment is still a successful press,
  // so this helper would not report it.
  void Recruit(const std::string& button, const std::string& pay = "btMoney") {
    ASSERT_TRUE(h.press("招募Ctl." + button));
    ASSERT_TRUE(h.press("招募Ctl." + pay));
  }
  std::string Tip() { return h.text("GameManager.tipsTextCtl.textContent"); }
  std::string Sound() { return h.value("AudioManager.audioUI.clip"); }
  // Numbers and booleans come back as text, which is why the expectations compare with "1" or
  // "true".
  std::string State(const std::string& path) { return h.value("state." + path); }

  GameHarness h{HarnessOptions{.firstScene = "GameMain"}};
};

// --- recruitment ---------------------------------------------------------------------------

TEST_F(RosterPages, FirstGeneralIsFreeAndLaterOnesArePaid) {
  Tab(kRecruitTab);
  // Button 2 is 赵云. It becomes listTeam[0] after payment, because the team list follows the order
  // of recruiting and not the order of the buttons.
  ASSERT_TRUE(h.press("招募Ctl.list武将[2]"));
  EXPECT_TRUE(h.visible("招募Ctl.panelInfo"));
  EXPECT_EQ(h.text("招募Ctl.textHp成长"), "生命成长: 100");
  EXPECT_EQ(h.text("招募Ctl.textAttackSpeed"), "攻击速度: 1");
  EXPECT_EQ(h.text("招募Ctl.textMoveSpeed"), "移动速度: 4");
  EXPECT_EQ(h.text("招募Ctl.text特殊属性"), "特殊成长: 闪避");
  EXPECT_EQ(h.text("招募Ctl.text定位"), "定位: 武将");
  EXPECT_EQ(h.text("招募Ctl.textMoney"), "需银两: 0");
  EXPECT_EQ(h.text("招募Ctl.textGem"), "需宝石: 0");
  EXPECT_EQ(Sound(), "click");

  ASSERT_TRUE(h.press("招募Ctl.btGem"));
  EXPECT_EQ(State("listTeam.length"), "1");
  EXPECT_EQ(State("listTeam[0].name"), "赵云");
  // The balance stays at 100 because the price was 0, even though the gem button was used.
  EXPECT_EQ(State("listPlayer[0].gem"), "100");
  EXPECT_FALSE(h.visible("招募Ctl.panelInfo"));
  EXPECT_EQ(h.value("招募Ctl.list武将[2].interactable"), "false");
  EXPECT_TRUE(h.visible("招募Ctl.list武将[2]/Image已选择"));
  // The used-up free recruit is remembered in the preferences, under a key whose value is its own
  // name.
  EXPECT_EQ(h.value("prefs.首次招募武将"), "首次招募武将");

  ASSERT_TRUE(h.press("招募Ctl.list武将[0]"));
  EXPECT_EQ(h.text("招募Ctl.textMoney"), "需银两: 50万");
  EXPECT_EQ(h.text("招募Ctl.textGem"), "需宝石: 500");
  EXPECT_FALSE(h.press("招募Ctl.list武将[2]")) << "a recruited general cannot be chosen again";
}

// Button 0 is an ordinary legion and button 6 a premium one. Looking at the free offer does not
// use it up; only a completed recruit does, and a paid premium recruit counts as well.
TEST_F(RosterPages, PremiumLegionIsNeverFreeAndUsesUpTheFreeLegion) {
  Tab(kRecruitTab);
  ASSERT_TRUE(h.press("招募Ctl.list军团[0]"));
  EXPECT_EQ(h.text("招募Ctl.textMoney"), "需银两: 0");
  EXPECT_EQ(h.text("招募Ctl.text特殊属性"), "特殊成长: 无");
  EXPECT_EQ(h.text("招募Ctl.text定位"), "定位: 肉盾");

  ASSERT_TRUE(h.press("招募Ctl.list军团[6]"));
  EXPECT_EQ(h.text("招募Ctl.textMoney"), "需银两: 50万");
  EXPECT_EQ(h.text("招募Ctl.textGem"), "需宝石: 500");
  Set("state.listPlayer[0].gem", "500");
  ASSERT_TRUE(h.press("招募Ctl.btGem"));
  EXPECT_EQ(State("listPlayer[0].gem"), "0") << "an equal balance pays";
  EXPECT_EQ(State("list军团[0].name"), "狼战士");
  EXPECT_EQ(h.value("prefs.首次招募军团"), "首次招募军团");

  // The same legion that was offered for 0 at the start of this test now costs 300000 silver or
  // 200 gems.
  ASSERT_TRUE(h.press("招募Ctl.list军团[0]"));
  EXPECT_EQ(h.text("招募Ctl.textMoney"), "需银两: 30万");
  EXPECT_EQ(h.text("招募Ctl.textGem"), "需宝石: 200");
}

// The two currencies are independent: being short of one neither blocks the other nor takes from
// it.
TEST_F(RosterPages, PaymentNeedsTheWholePriceAndRefusalChangesNothing) {
  Tab(kRecruitTab);
  Recruit("list武将[0]");
  // One short of the 500000 price, with gems exactly at 500, so the two buttons must give opposite
  // results for the same candidate.
  Set("state.listPlayer[0].money", "499999");
  Set("state.listPlayer[0].gem", "500");
  ASSERT_TRUE(h.press("招募Ctl.list武将[1]"));
  ASSERT_TRUE(h.press("招募Ctl.btMoney"));
  EXPECT_EQ(Tip(), "银两不足");
  EXPECT_EQ(Sound(), "error");
  EXPECT_EQ(State("listPlayer[0].money"), "499999");
  EXPECT_EQ(State("listTeam.length"), "1");
  EXPECT_TRUE(h.visible("招募Ctl.panelInfo")) << "the panel stays open";

  // Works without choosing the candidate again, since the refusal left the panel open with its
  // choice intact.
  ASSERT_TRUE(h.press("招募Ctl.btGem"));
  EXPECT_EQ(State("listTeam.length"), "2");
  EXPECT_EQ(State("listPlayer[0].gem"), "0");

  Set("state.listPlayer[0].money", "500000");
  ASSERT_TRUE(h.press("招募Ctl.list武将[3]"));
  ASSERT_TRUE(h.press("招募Ctl.btGem"));
  EXPECT_EQ(Tip(), "宝石不足");
  EXPECT_EQ(State("listTeam.length"), "2");
  ASSERT_TRUE(h.press("招募Ctl.btMoney"));
  EXPECT_EQ(State("listPlayer[0].money"), "0");
  // The third general recruited, taken from button 3. Buttons 0 and 1 filled the two places before
  // it.
  EXPECT_EQ(State("listTeam[2].name"), "马超");
}

// Uses the last player button, so a shift by one anywhere in the list would show. The record takes
// growth and distance from the template, but its attack speed is 1, because templates carry 0.
TEST_F(RosterPages, LegionButtonPositionSelectsItsTemplate) {
  Tab(kRecruitTab);
  Set("state.listPlayer[0].gem", "1000");
  Recruit("list军团[8]", "btGem");
  EXPECT_EQ(State("list军团[0].name"), "神箭手");
  EXPECT_EQ(State("list军团[0].baseHP"), "20");
  EXPECT_EQ(State("list军团[0].currentAT成长"), "3");
  EXPECT_EQ(State("list军团[0].attackDistance"), "10");
  EXPECT_EQ(State("list军团[0].attackSpeed"), "1");
}

// Marks and prices come from different places: the marks must be rebuilt from the recruited
// records, the prices from the stored free-recruit keys. A restart therefore has to bring back
// both.
TEST_F(RosterPages, RecruitedMarksAndPricesSurviveARestart) {
  Tab(kRecruitTab);
  Recruit("list武将[4]");
  Recruit("list军团[1]");
  h.restart();
  Tab(kRecruitTab);
  EXPECT_EQ(h.value("招募Ctl.list武将[4].interactable"), "false");
  EXPECT_TRUE(h.visible("招募Ctl.list武将[4]/Image已选择"));
  EXPECT_EQ(h.value("招募Ctl.list军团[1].interactable"), "false");
  // The neighbour of the recruited legion must stay unmarked, which shows that marks follow the
  // legion and not just the fact that one was recruited.
  EXPECT_FALSE(h.visible("招募Ctl.list军团[0]/Image已选择"));
  ASSERT_TRUE(h.press("招募Ctl.list武将[0]"));
  EXPECT_EQ(h.text("招募Ctl.textMoney"), "需银两: 50万");
  ASSERT_TRUE(h.press("招募Ctl.list军团[0]"));
  EXPECT_EQ(h.text("招募Ctl.textMoney"), "需银两: 30万");
  ASSERT_TRUE(h.press("招募Ctl.btClose"));
  EXPECT_FALSE(h.visible("招募Ctl.panelInfo"));
}

// --- the general page ------------------------------------------------------------------------

TEST_F(RosterPages, LevelUpStaysWithinTheTeamLevel) {
  Tab(kRecruitTab);
  Recruit("list武将[0]");
  Tab(kTeamTab);
  EXPECT_EQ(h.text("TeamCtl.textName"), "关羽");
  EXPECT_EQ(h.value("TeamCtl.imageIcon.sprite"), "关羽");
  // At level 1 the price is 1 and after the level-up below it is 2.
  EXPECT_EQ(h.text("TeamCtl.teamUpgrade.textMoney"), "需银两: 1");
  ASSERT_TRUE(h.press("TeamCtl.teamUpgrade.btMoney"));
  EXPECT_EQ(Tip(), "不能超过队伍等级");
  EXPECT_EQ(Sound(), "error");
  EXPECT_EQ(State("listTeam[0].level"), "1");

  // The team level now allows level 2, so the empty purse becomes the only reason to refuse.
  Set("state.listPlayer[0].levelTeam", "2");
  Set("state.listPlayer[0].money", "0");
  ASSERT_TRUE(h.press("TeamCtl.teamUpgrade.btMoney"));
  EXPECT_EQ(Tip(), "银两不足");
  EXPECT_EQ(State("listTeam[0].level"), "1");

  Set("state.listPlayer[0].money", "1");
  ASSERT_TRUE(h.press("TeamCtl.teamUpgrade.btMoney"));
  EXPECT_EQ(Sound(), "levelup");
  EXPECT_EQ(State("listPlayer[0].money"), "0");
  EXPECT_EQ(State("listTeam[0].level"), "2");
  // A recruit starts with 5 points and this level brings 5 more.
  EXPECT_EQ(State("listTeam[0].剩余点数"), "10");
  // Life growth is 100 for each level, so level 2 gives 2 × 100 = 200.
  EXPECT_EQ(State("listTeam[0].listAttribute[0].attribute"), "200");
  EXPECT_EQ(h.text("TeamCtl.teamAttribute.textLevel"), "等级:2");
  EXPECT_EQ(h.text("TeamCtl.teamAttribute.listTextAttribute[0]"), "生命:200");
  EXPECT_EQ(h.text("TeamCtl.teamUpgrade.text剩余点数"), "剩余点数:10");
  EXPECT_EQ(h.text("TeamCtl.teamUpgrade.textMoney"), "需银两: 2");
}

// Follows points through both stages. Add and Subtract move them between the free count and a
// pending row; only the confirm button writes them to the general and recomputes the totals.
TEST_F(RosterPages, PointsArePendingUntilConfirmed) {
  Tab(kRecruitTab);
  Recruit("list武将[0]");
  Tab(kTeamTab);
  const std::string row0 = "TeamCtl.teamUpgrade.list点数分配[0]";
  EXPECT_FALSE(h.visible("TeamCtl.teamUpgrade.bt点数分配确认"));
  // Three added and two taken back leave 1 pending, so 5 - 1 = 4 remain free.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.press(row0 + "/Add"));
  ASSERT_TRUE(h.press(row0 + "/Subtract"));
  ASSERT_TRUE(h.press(row0 + "/Subtract"));
  EXPECT_EQ(h.text("TeamCtl.teamUpgrade.text体质"), "体质    1");
  EXPECT_EQ(h.text("TeamCtl.teamUpgrade.text剩余点数"), "剩余点数:4");
  EXPECT_EQ(State("listTeam[0].体质"), "0") << "nothing is committed yet";
  EXPECT_TRUE(h.visible("TeamCtl.teamUpgrade.bt点数分配确认"));

  // This row has nothing pending, so the free count must stay at 4. Without that limit,
  // subtracting would create points.
  ASSERT_TRUE(h.press("TeamCtl.teamUpgrade.list点数分配[1]/Subtract"));
  EXPECT_EQ(Sound(), "click") << "a press with nothing to take back still clicks";
  EXPECT_EQ(h.value("TeamCtl.teamUpgrade.可分配点数"), "4");

  ASSERT_TRUE(h.press("TeamCtl.teamUpgrade.bt点数分配确认"));
  EXPECT_EQ(State("listTeam[0].体质"), "1");
  EXPECT_EQ(State("listTeam[0].剩余点数"), "4");
  // Level 1 gives 100 life and the one confirmed point of 体质 adds 20.
  EXPECT_EQ(State("listTeam[0].listAttribute[0].attribute"), "120");
  EXPECT_FALSE(h.visible("TeamCtl.teamUpgrade.bt点数分配确认"));

  // The fifth press finds no free point and changes nothing, though the press itself succeeds.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(h.press("TeamCtl.teamUpgrade.list点数分配[2]/Add"));
  EXPECT_EQ(h.text("TeamCtl.teamUpgrade.text耐力"), "耐力    4") << "only four were free";
  EXPECT_EQ(h.text("TeamCtl.teamUpgrade.text剩余点数"), "剩余点数:0");
}

// Pending points belong to the general on screen. If they outlived a page change, they could be
// confirmed onto someone else.
TEST_F(RosterPages, PagingWrapsAndDiscardsPendingPoints) {
  Tab(kRecruitTab);
  // Pays for the second and third generals at 500 gems each; the first is free.
  Set("state.listPlayer[0].gem", "1000");
  Recruit("list武将[0]");
  Recruit("list武将[1]", "btGem");
  Recruit("list武将[2]", "btGem");
  Tab(kTeamTab);
  ASSERT_TRUE(h.press("TeamCtl.teamUpgrade.list点数分配[0]/Add"));
  // Left from index 0 wraps to index 2, the last of three, and right from there wraps back to 0.
  ASSERT_TRUE(h.press("TeamCtl.btLeft"));
  EXPECT_EQ(h.text("TeamCtl.textName"), "赵云");
  EXPECT_EQ(h.value("TeamCtl.imageIcon.sprite"), "赵云");
  ASSERT_TRUE(h.press("TeamCtl.btRight"));
  EXPECT_EQ(h.text("TeamCtl.textName"), "关羽");
  // 关羽 is shown again with the added point gone and all 5 points free.
  EXPECT_EQ(h.text("TeamCtl.teamUpgrade.text体质"), "体质    0");
  EXPECT_EQ(h.text("TeamCtl.teamUpgrade.text剩余点数"), "剩余点数:5");
  ASSERT_TRUE(h.press("TeamCtl.btRight"));
  EXPECT_EQ(h.text("TeamCtl.textName"), "张飞");
  Tab(kRecruitTab);
  Tab(kTeamTab);
  EXPECT_EQ(h.text("TeamCtl.textName"), "张飞") << "the shown general survives leaving the page";
}

// Two refusals in turn. While the team level is too low its message is shown, although there is no
// legion either; the lack of legions is reported once the level is met.
TEST_F(RosterPages, LegionChoiceIsRefusedBelowLevelFiveAndWithoutLegions) {
  Tab(kRecruitTab);
  Recruit("list武将[0]");
  Tab(kTeamTab);
  EXPECT_EQ(h.text("TeamCtl.team军团Chose.text当前军团"), "当前军团:暂无");
  EXPECT_EQ(h.text("TeamCtl.team军团Chose.text军团数量"), "军团数量: 0");
  ASSERT_TRUE(h.press("TeamCtl.team军团Chose.bt军团选择"));
  EXPECT_EQ(Tip(), "5级后才可以带领军团");
  // Only the team level is raised. The general is still at level 1, so it is the team level that
  // opens this choice.
  Set("state.listPlayer[0].levelTeam", "5");
  ASSERT_TRUE(h.press("TeamCtl.team军团Chose.bt军团选择"));
  EXPECT_EQ(Tip(), "当前还未招募军团");
  EXPECT_EQ(Sound(), "error");
  EXPECT_FALSE(h.visible("军团Ctl"));
}

// A general leads one legion at a time, so choosing another must clear isChose on the old one;
// left set, it would hide the choose button for that legion for good.
TEST_F(RosterPages, HandingOverALegionFreesThePreviousOne) {
  Tab(kRecruitTab);
  Set("state.listPlayer[0].levelTeam", "25");
  Set("state.listPlayer[0].gem", "1000");
  Recruit("list武将[0]");
  Recruit("list军团[0]");
  // Button 4, 蝙蝠, becomes list军团[1] in the state, as the second legion recruited.
  Recruit("list军团[4]", "btGem");
  // The expected size of 12 goes with level 25 of the general, so that level is set before the
  // page opens.
  Set("state.listTeam[0].level", "25");
  Tab(kTeamTab);

  ASSERT_TRUE(h.press("TeamCtl.team军团Chose.bt军团选择"));
  EXPECT_TRUE(h.visible("军团Ctl.panel军团添加"));
  EXPECT_EQ(h.text("军团Ctl.textName"), "尖刺龟");
  ASSERT_TRUE(h.press("军团Ctl.bt选择军团"));
  EXPECT_FALSE(h.visible("军团Ctl"));
  EXPECT_EQ(h.text("TeamCtl.team军团Chose.text当前军团"), "当前军团:尖刺龟");
  EXPECT_EQ(h.text("TeamCtl.team军团Chose.text军团数量"), "军团数量:12");
  EXPECT_EQ(State("list军团[0].isChose"), "true");

  // The legion page opens again at 尖刺龟, which is now led, so the choose button stays hidden until
  // the page turns to a free legion.
  ASSERT_TRUE(h.press("TeamCtl.team军团Chose.bt军团选择"));
  EXPECT_FALSE(h.visible("军团Ctl.bt选择军团")) << "a led legion cannot be chosen";
  ASSERT_TRUE(h.press("军团Ctl.btRight"));
  EXPECT_EQ(h.text("军团Ctl.textName"), "蝙蝠");
  EXPECT_TRUE(h.visible("军团Ctl.bt选择军团"));
  ASSERT_TRUE(h.press("军团Ctl.bt选择军团"));
  EXPECT_EQ(State("list军团[0].isChose"), "false");
  EXPECT_EQ(State("list军团[1].isChose"), "true");
  EXPECT_EQ(State("listTeam[0].name军团"), "蝙蝠");
  EXPECT_EQ(h.text("TeamCtl.team军团Chose.text当前军团"), "当前军团:蝙蝠");

  ASSERT_TRUE(h.press("TeamCtl.team军团Chose.bt军团选择"));
  ASSERT_TRUE(h.press("军团Ctl.bt返回"));
  EXPECT_FALSE(h.visible("军团Ctl"));
  EXPECT_TRUE(h.visible("TeamCtl"));
  EXPECT_EQ(State("listTeam[0].name军团"), "蝙蝠") << "going back chooses nothing";

  Tab(kLegionTab);
  EXPECT_FALSE(h.visible("军团Ctl.panel军团添加")) << "the tab opens the page without the choice";
}

// Opens the add strip by calling the page directly, in place of a press on an empty formation
// slot.
TEST_F(RosterPages, AddButtonPlacesTheGeneralInTheFormationSlot) {
  Tab(kRecruitTab);
  Recruit("list武将[0]");
  Tab(kTeamTab);
  EXPECT_FALSE(h.visible("TeamCtl.panel添加"));
  auto* team = h.world().FindComponent<TeamCtl>();
  ASSERT_NE(team, nullptr);
  // Slot 7 is in row 1, column 2 of rows five wide: the middle column gives x 0 and the second row
  // z -3.
  team->Refresh添加Panel("布阵", 7);
  h.frames(1);
  ASSERT_TRUE(h.press("TeamCtl.bt添加武将"));
  EXPECT_EQ(State("listTeam[0].is布阵"), "true");
  EXPECT_EQ(State("listTeam[0].x"), "0");
  EXPECT_EQ(State("listTeam[0].z"), "-3");
  EXPECT_EQ(State("list布阵[7]"), "关羽");
  EXPECT_FALSE(h.visible("TeamCtl"));

  // Placing the general closed the page, so it has to be shown again before the strip can be
  // opened for another slot.
  team->Show();
  team->Refresh添加Panel("布阵", 3);
  h.frames(1);
  EXPECT_FALSE(h.visible("TeamCtl.bt添加武将")) << "a placed general cannot be placed twice";
}

// Pages open one another through the links the main screen made, never through the
// coordinator's page references: with those gone the formation, the general page and the
// legion page still lead to each other.
TEST_F(RosterPages, PagesOpenEachOtherWithoutTheCoordinatorsReferences) {
  // The references are cleared before any page is opened, so every later step has to find its way
  // by other links.
  GameManager& gm = *GameManager::Instance;
  gm.teamCtl = nullptr;
  gm.军团Ctl = nullptr;
  gm.goodsCtl = nullptr;
  gm.vipCtl = nullptr;
  Tab(kRecruitTab);
  // Level 5 is the least that lets a general take a legion, which the later part of this test
  // needs.
  Set("state.listPlayer[0].levelTeam", "5");
  Recruit("list武将[0]");
  Recruit("list军团[0]");

  Tab(kFormationTab);
  // Slot 7 is empty at this point; pressing it carries the slot number over to the general page,
  // where the add button uses it.
  ASSERT_TRUE(h.press("布阵.list布阵[7]"));
  EXPECT_TRUE(h.visible("TeamCtl.panel添加")) << "an empty slot opens the general page's add mode";
  ASSERT_TRUE(h.press("TeamCtl.bt添加武将"));
  EXPECT_EQ(State("list布阵[7]"), "关羽");
  EXPECT_EQ(h.text("布阵.list布阵[7]/Text"), "关羽");

  Tab(kTeamTab);
  EXPECT_FALSE(h.visible("TeamCtl.panel添加")) << "its own tab closes the add strip";
  ASSERT_TRUE(h.press("TeamCtl.team军团Chose.bt军团选择"));
  EXPECT_TRUE(h.visible("军团Ctl.panel军团添加"));
  ASSERT_TRUE(h.press("军团Ctl.bt选择军团"));
  EXPECT_EQ(h.text("TeamCtl.team军团Chose.text当前军团"), "当前军团:尖刺龟");

  Tab(kRecruitTab);
  EXPECT_FALSE(h.visible("TeamCtl")) << "another tab leaves the general page";
}

// An item as the save holds it. The adjoining literals form one string with no line break, which
// matters because Set() puts the value into a script command that ends with its line. Slot 1 wears
// it, and attributeIndex 1 sends its 30 to attack.
constexpr const char* kGoldSword =
    R"({"type类型":"武器","type种类":"剑","isStackable":false,"amount":1,"name":"黄金剑","level":1,"品阶":4,)"
    R"("品质":0,"attributeIndex":1,"attributeBase品阶":20,"attributeBase品质":10,"attribute":30,"price":0,)"
    R"("attackSpeed":1.0,"attackDistance":2.0,"attribute特殊Type":"攻速","attribute特殊":0.5,)"
    R"("listAttribute附加":[null],"触发百分比":0,"伤害百分比":0,"描述":null})";

// The same sword is worn by a general and by a legion, to show what the two pages share, the icons
// and the opening of details, and where they differ, the attack speed.
TEST_F(RosterPages, WornItemsShowTheirIconAndGradeAndOpenTheirDetails) {
  Tab(kRecruitTab);
  Recruit("list武将[0]");
  Recruit("list军团[0]");
  Set("state.listTeam[0].listEquip[1]", kGoldSword);
  Set("state.list军团[0].listEquip[1]", kGoldSword);
  Tab(kTeamTab);
  const std::string sword = "TeamCtl.teamEquipSKill.listGoEquip[1]";
  EXPECT_TRUE(h.visible(sword + "/Icon"));
  EXPECT_FALSE(h.visible(sword + "/Text"));
  EXPECT_EQ(h.value(sword + "/Icon.sprite"), "黄金剑");
  EXPECT_EQ(h.value(sword + "/Icon/Grade.sprite"), "品阶4");
  EXPECT_TRUE(h.visible("TeamCtl.teamEquipSKill.listGoEquip[0]/Text"));
  EXPECT_FALSE(h.visible("TeamCtl.teamEquipSKill.listGoSkill[0]/Icon"));
  // Without the sword a general attacks at 1; its special attribute brings the shown value to 0.5.
  EXPECT_EQ(h.text("TeamCtl.teamAttribute.text攻速"), "攻速:0.5/秒");
  EXPECT_EQ(h.text("TeamCtl.teamAttribute.text特殊"), "特殊: 攻速+0.5");
  // A level 1 general has 20 attack of its own, and the sword adds 30.
  EXPECT_EQ(h.text("TeamCtl.teamAttribute.listTextAttribute[1]"), "攻击:50");

  std::vector<std::string> opened;
  // Stands in for the item details, noting origin, slot and name. It holds the vector by
  // reference, so the vector has to outlive the presses that follow.
  auto record = [&opened](ListRef<DataGoods> list, int index, const std::string& origin) {
    opened.push_back(origin + ":" + std::to_string(index) + ":" + (*list)[index]->name.value_or(""));
  };
  h.world().FindComponent<TeamEquipSkill>()->onOpenItem = record;
  h.world().FindComponent<军团EquipSkill>()->onOpenItem = record;
  ASSERT_TRUE(h.press("TeamCtl.teamEquipSKill.listGoEquip[0]"));  // empty: nothing
  ASSERT_TRUE(h.press("TeamCtl.teamEquipSKill.listGoSkill[0]"));
  ASSERT_TRUE(h.press(sword));
  Tab(kLegionTab);
  EXPECT_EQ(h.value("军团Ctl.equipSkill军团.listGoEquip[1]/Icon.sprite"), "黄金剑");
  // 尖刺龟 has 1 attack at level 1, plus 30 from the sword.
  EXPECT_EQ(h.text("军团Ctl.attribute军团.listTextAttribute[1]"), "攻击:31");
  EXPECT_EQ(h.text("军团Ctl.attribute军团.text攻速"), "攻速:1/秒") << "a legion's speed is its own";
  ASSERT_TRUE(h.press("军团Ctl.equipSkill军团.listGoEquip[1]"));
  // Exactly two entries: the presses on the empty equipment and skill slots must not have reached
  // the callback.
  EXPECT_EQ(opened, (std::vector<std::string>{"队伍:1:黄金剑", "军团:1:黄金剑"}));

  // Goods the catalogue has no picture for: the unknown picture, not the sword shown before.
  std::string nameless = kGoldSword;
  // replace() counts bytes, and these characters take several each in UTF-8, so the length is
  // taken from the string itself and not from its three characters.
  nameless.replace(nameless.find("黄金剑"), std::string("黄金剑").size(), "无名剑");
  Set("state.listTeam[0].listEquip[1]", nameless);
  Set("state.list军团[0].listEquip[1]", nameless);
  Tab(kTeamTab);
  EXPECT_EQ(h.value(sword + "/Icon.sprite"), kUnknownGoodsSprite);
  Tab(kLegionTab);
  EXPECT_EQ(h.value("军团Ctl.equipSkill军团.listGoEquip[1]/Icon.sprite"), kUnknownGoodsSprite);
}

// --- the legion page ------------------------------------------------------------------------

TEST_F(RosterPages, LegionLevelAndGradeUps) {
  // No general is recruited in this test: a legion can be levelled and graded without anyone
  // leading it.
  Tab(kRecruitTab);
  Recruit("list军团[0]");
  Tab(kLegionTab);
  EXPECT_EQ(h.text("军团Ctl.textName"), "尖刺龟");
  EXPECT_EQ(h.text("军团Ctl.attribute军团.listTextAttribute[0]"), "生命:40");
  EXPECT_EQ(h.text("军团Ctl.军团品阶.textBaseHP"), "生命成长(当前): 40");
  EXPECT_EQ(h.text("军团Ctl.军团品阶.textMoney"), "需银两:100000");
  EXPECT_EQ(h.text("军团Ctl.军团品阶.textGem"), "需宝石:100");
  EXPECT_EQ(h.value("军团Ctl.军团品阶.image品阶.sprite"), "品阶0");

  ASSERT_TRUE(h.press("军团Ctl.upgrade军团.btMoney"));
  EXPECT_EQ(Tip(), "不能超过队伍等级");
  EXPECT_EQ(State("list军团[0].level"), "1");

  Set("state.listPlayer[0].levelTeam", "10");
  Set("state.listPlayer[0].money", "99999");
  ASSERT_TRUE(h.press("军团Ctl.upgrade军团.btMoney"));
  EXPECT_EQ(State("list军团[0].level"), "2");
  // Levelling from 1 costs 1 silver, which leaves 99998, just under the 100000 for the first
  // grade.
  EXPECT_EQ(State("listPlayer[0].money"), "99998");
  EXPECT_EQ(State("list军团[0].listAttribute[0].attribute"), "80");
  ASSERT_TRUE(h.press("军团Ctl.军团品阶.btMoney"));
  EXPECT_EQ(Tip(), "银两不足");
  EXPECT_EQ(State("list军团[0].品阶"), "0");

  Set("state.listPlayer[0].gem", "1000");
  // The gem price is 100 × (grade + 1). The first three steps take 100 + 200 + 300 = 600 of the
  // 1000, leaving exactly 400 for the last.
  const std::pair<int, int> gemsByGrade[] = {{0, 100}, {1, 200}, {2, 300}, {3, 400}};
  int left = 1000;
  for (auto [grade, price] : gemsByGrade) {
    SCOPED_TRACE(grade);
    // Before the last step the balance is put one short, to see the refusal leave the grade alone,
    // and then back to the exact price, which ends at 0.
    if (grade == 3) {
      Set("state.listPlayer[0].gem", "399");
      ASSERT_TRUE(h.press("军团Ctl.军团品阶.btGem"));
      EXPECT_EQ(Tip(), "宝石不足");
      EXPECT_EQ(State("list军团[0].品阶"), "3");
      Set("state.listPlayer[0].gem", "400");
      left = 400;
    }
    EXPECT_EQ(h.text("军团Ctl.军团品阶.textGem"), "需宝石:" + std::to_string(price));
    ASSERT_TRUE(h.press("军团Ctl.军团品阶.btGem"));
    left -= price;
    EXPECT_EQ(State("listPlayer[0].gem"), std::to_string(left));
    EXPECT_EQ(State("list军团[0].品阶"), std::to_string(grade + 1));
  }
  EXPECT_EQ(Sound(), "levelup");
  // Four grades raise the growth from 40 to 200, 40 for each, and level 2 doubles that to 400
  // life.
  EXPECT_EQ(State("list军团[0].currentHP成长"), "200");
  EXPECT_EQ(State("list军团[0].listAttribute[0].attribute"), "400");
  EXPECT_EQ(h.value("军团Ctl.军团品阶.image品阶.sprite"), "品阶4");
  // Grade 4 is the last one on offer, so both payment buttons go away; a frame is run before
  // looking.
  h.frames(1);
  EXPECT_FALSE(h.visible("军团Ctl.军团品阶.btMoney"));
  EXPECT_FALSE(h.visible("军团Ctl.军团品阶.btGem"));
}

// --- empty rosters ----------------------------------------------------------------------------

TEST_F(RosterPages, EmptyRostersShowNothingAndIgnoreEveryButton) {
  auto* team = h.world().FindComponent<TeamCtl>();
  auto* legions = h.world().FindComponent<军团Ctl>();
  // Both pointers are used below without a further check, so a missing page has to end the test
  // here.
  ASSERT_TRUE(team && legions);
  Tab(kTeamTab);
  Tab(kLegionTab);
  EXPECT_FALSE(h.visible("军团Ctl.panelContent"));
  const std::string money = State("listPlayer[0].money");

  // The covers keep the player's presses away; the handlers must hold on their own too.
  team->OnButtonChose("left");
  team->OnButton添加武将();
  team->teamUpgrade->OnButtonMoney();
  team->teamUpgrade->OnButton点数分配Add(0);
  team->teamUpgrade->OnButton点数分配确认();
  legions->OnButtonChose("right");
  legions->OnButton选择军团();
  legions->upgrade军团->OnButtonMoney();
  legions->军团品阶->OnButtonMoney();
  legions->军团品阶->OnButtonGem();
  h.frames(1);
  // Paging through an empty list must leave the index at 0, neither negative nor past the end.
  EXPECT_EQ(team->currentIndex武将, 0);
  EXPECT_EQ(legions->currentIndex军团, 0);
  EXPECT_EQ(State("listPlayer[0].money"), money);
  EXPECT_EQ(State("listTeam.length"), "0");
  EXPECT_EQ(State("list布阵[0]"), "null");
}

// --- totals are stored state ------------------------------------------------------------------

TEST_F(RosterPages, StoredTotalsAreCurrentAfterARestart) {
  Tab(kRecruitTab);
  Recruit("list武将[0]");
  Recruit("list军团[0]");
  // Levels changed behind the pages' backs: the start of the main screen recomputes them.
  Set("state.listTeam[0].level", "10");
  // Only the levels are written; the stored totals still belong to level 1 until the restart.
  Set("state.list军团[0].level", "3");
  h.restart();
  // 100 life for each of 10 levels. The legion below gets 40 × 3 = 120.
  EXPECT_EQ(State("listTeam[0].listAttribute[0].attribute"), "1000");
  EXPECT_EQ(State("listTeam[0].listAttribute[3].attribute"), "2");
  EXPECT_EQ(State("list军团[0].listAttribute[0].attribute"), "120");
  h.restart();
  // 20 attack × 10 levels. After a second restart the total is still 200, so the start replaces
  // the stored value and does not add to it.
  EXPECT_EQ(State("listTeam[0].listAttribute[1].attribute"), "200");
}

}  // namespace
