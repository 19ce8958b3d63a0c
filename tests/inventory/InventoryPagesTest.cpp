// The bag, its chests, the filter, the item details and the workshop in a headless game,
// pressed as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "inventory/InventoryContainer.h"
#include "inventory/InventoryItem.h"
#include "inventory/InventoryManager.h"
#include "inventory/InventoryRules.h"
#include "platform/core/Random.h"
#include "state/Catalogue.h"
#include "state/DataManager.h"
#include "support/Harness.h"

namespace {

// Indexes into BottomCtl.listToggle, as Tab() uses them. The legion page is opened with a plain 3.
constexpr int kTeamTab = 2;
constexpr int kRecruitTab = 4;
constexpr int kBagTab = 5;

// googletest builds a new fixture for each test, so each one starts with its own harness. Tests
// change the state in two ways: through h, as a player or a script would, or straight through
// DataManager::Instance. The direct way skips whatever a press would also have done, so such a
// test must redraw, reopen or set related fields itself.
class InventoryPages : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on with the opening
  // panel still up.
  void SetUp() override { ASSERT_TRUE(h.press("新手Panel.btSure")); }

  // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper: the
  // calling test carries on. The frame after the toggle lets the page change take effect before
  // anything is read from it.
  void Tab(int index) {
    ASSERT_TRUE(h.toggle("BottomCtl.listToggle[" + std::to_string(index) + "]", true));
    h.frames(1);
  }
  // Goes through the script command "set", so the value is given as text. As in Tab, a failure
  // ends the helper and not the test.
  void Set(const std::string& target, const std::string& value) {
    ScriptResult r = h.run("set " + target + " " + value);
    ASSERT_TRUE(r.ok) << r.message;
  }
  std::string Tip() { return h.text("GameManager.tipsTextCtl.textContent"); }
  std::string Sound() { return h.value("AudioManager.audioUI.clip"); }
  // The answer is text: numbers and flags come back as "5" or "false", an empty entry as "null",
  // and a list's size is read with ".length".
  std::string State(const std::string& path) { return h.value("state." + path); }
  // Looks the list up through Instance at each call. Call it again after h.restart() instead of
  // keeping the reference, since the restart loads the state anew.
  List<DataGoods>& Bag() { return *DataManager::Instance->listInventory; }
  // Puts a record into bag entry i and redraws the grid, as a loaded save would show it.
  Ref<DataGoods> Put(int i, Ref<DataGoods> g) {
    // The entry and the returned Ref share one record, so a test can go on changing the bag's item
    // through the result. Such a change comes after the redraw below: in Put(0, chest)->amount = 5
    // the slot was drawn before the 5 was set.
    Bag()[i] = g;
    // The container may not exist yet, as in a test that fills the bag before opening its page.
    // The record is then stored without a redraw.
    if (InventoryManager::Instance && InventoryManager::Instance->container)
      InventoryManager::Instance->container->RefreshAll();
    return g;
  }
  // Grades run from 0 to 4 for D, C, B, A and S, which the names show as 黑铁, 青铜, 白银, 铂金 and 黄金.
  // The lookup's result is dereferenced at once, so grade and kind must be a pair the catalogue
  // holds.
  Ref<DataGoods> Fresh(int grade, const std::string& kind) {
    return inventory::CreateNewEquip(*CatalogueEquip(*DataManager::Instance, grade, kind));
  }
  // Returns the result instead of asserting, so that a test can also expect a press to be refused.
  testing::AssertionResult Slot(int i) { return h.press("InventoryContainer.listGo[" + std::to_string(i) + "].button"); }
  // Fills only empty entries and leaves what a test has put in place. The filler is unstackable
  // and already at 99, so nothing won later can join it. With leaveEmpty = 1 the loop ends at
  // entry 128 and entry 129 stays free, provided it was empty. The grid is not redrawn.
  void FillBag(int leaveEmpty = 0) {
    // The comma operators make the three assignments one statement, so all of them depend on the
    // if.
    for (int i = 0; i < 130 - leaveEmpty; ++i)
      if (!Bag()[i]) Bag()[i] = inventory::MakeChest("盾牌", 0), Bag()[i]->amount = 99, Bag()[i]->isStackable = false;
  }
  // The first general, recruited for free.
  void RecruitGeneral() {
    // The general becomes listTeam[0]. The recruit page stays open afterwards, so callers switch
    // tabs themselves or go on to recruit a legion there.
    Tab(kRecruitTab);
    ASSERT_TRUE(h.press("招募Ctl.list武将[0]"));
    ASSERT_TRUE(h.press("招募Ctl.btMoney"));
  }

  GameHarness h{HarnessOptions{.firstScene = "GameMain"}};
};

}  // namespace

TEST_F(InventoryPages, DeveloperKeyFillsTheBagWithChestsAndBooks) {
  ASSERT_TRUE(h.key('A'));
  h.frames(1);
  int chests = 0, books = 0, entries = 0;
  for (const auto& g : Bag()) {
    if (!g) continue;
    ++entries;
    // Chests are summed by amount because equal ones share an entry, while each book is counted as
    // one entry.
    if (inventory::IsChest(*g)) chests += g->amount;
    if (inventory::IsSkill(*g)) ++books;
  }
  EXPECT_EQ(chests, 499);
  EXPECT_EQ(books, 3);
  // An upper bound, since a kind that holds no chest takes no entry: 65 + 3 = 68 at most.
  EXPECT_LE(entries, 68) << "65 kinds of chest stacks and three books";
  EXPECT_EQ(State("listInventory.length"), "130");
}

TEST_F(InventoryPages, LootWaitingWhenTheGameEndsIsInTheBagAfterARestart) {
  // Fill all but one entry, then leave two chests of different kinds waiting.
  for (int i = 0; i < 129; ++i) Bag()[i] = inventory::MakeChest("剑", 0), Bag()[i]->amount = 99;
  // Both differ in kind and grade from the chests in the bag, so neither can join a stack. Entry
  // 129 is the only room: the first takes it and the second has to wait.
  DataManager::Instance->listDataGoods临时->push_back(inventory::MakeChest("刀", 2));
  DataManager::Instance->listDataGoods临时->push_back(inventory::MakeChest("斧", 3));
  h.restart();
  EXPECT_EQ(State("listInventory[129].type种类"), "刀");
  EXPECT_EQ(State("listInventory[129].品阶"), "2");
  // The list is fetched again through Instance because the restart has replaced the loaded state.
  ASSERT_EQ(DataManager::Instance->listDataGoods临时->size(), 1u) << "the one without room keeps waiting";
  EXPECT_EQ((*DataManager::Instance->listDataGoods临时)[0]->type种类, "斧");
  EXPECT_EQ(Tip(), InventoryManager::kBagFullTip);
}

TEST_F(InventoryPages, OpeningAChestGivesAPieceOfItsKindAndUsesOneUp) {
  Tab(kBagTab);
  // Five chests for five openings: the amount goes 4, 3, 2, 1, and the last opening empties the
  // entry.
  Put(0, inventory::MakeChest("剑", 4))->amount = 5;
  // The first number chooses between equipment and a skill book. The second picks a grade from D
  // to A, and the third can raise the result to S, here despite the second being 1.
  Random::Queue({1, 1, 110});  // equipment; a; c = 110: S at VIP 0
  ASSERT_TRUE(Slot(0));
  EXPECT_EQ(State("listInventory[0].amount"), "4");
  EXPECT_EQ(h.text("InventoryContainer.listGo[0].item.textAmount"), "4");
  EXPECT_EQ(State("listInventory[1].name"), "黄金剑");
  EXPECT_EQ(State("listInventory[1].level"), "1");
  EXPECT_EQ(State("listInventory[1].品质"), "0");
  EXPECT_EQ(State("listInventory[1].listAttribute附加.length"), "7");
  EXPECT_EQ(h.value("InventoryContainer.listGo[0].result品阶"), "4");
  EXPECT_TRUE(h.visible("InventoryManager.panelChestEffect"));
  EXPECT_EQ(h.text("InventoryManager.panelChestEffect/宝箱Effect4/Text"), "S级");
  EXPECT_EQ(h.text("InventoryManager.panelChestEffect/宝箱Effect4/TextGoods"), "获得 黄金剑") << "what was won";
  EXPECT_FALSE(Slot(0)) << "presses wait while a chest opens";
  // Longer than the opening effect, which has to end before the slot takes another press.
  h.seconds(1.3);
  EXPECT_FALSE(h.visible("InventoryManager.panelChestEffect"));

  Random::Queue({1, 1, 110});
  ASSERT_TRUE(Slot(0));
  EXPECT_EQ(State("listInventory[1].amount"), "2") << "two fresh pieces stack";
  h.seconds(1.3);

  // Only two draws this time: once the first yields a book, the second is the index into
  // listSkill, so 1 means the entry at [1].
  Random::Queue({100, 1});  // the skill roll's last value; the second skill
  ASSERT_TRUE(Slot(0));
  // Compares the pointers, not the contents: the bag must hold the very record that the catalogue
  // lists.
  EXPECT_EQ(Bag()[2], (*DataManager::Instance->listSkill)[1]) << "the catalogue's skill itself";
  EXPECT_EQ(h.value("InventoryContainer.listGo[0].result品阶"), "4");
  h.seconds(1.3);

  Set("state.listPlayer[0].vip", "2");
  // One less than the 110 used at VIP 0, so this fails if the VIP level does not widen the range
  // for S.
  Random::Queue({1, 1, 109});  // S from 109 on at VIP 2
  ASSERT_TRUE(Slot(0));
  EXPECT_EQ(State("listInventory[1].amount"), "3");
  h.seconds(1.3);
  Random::Queue({1, 1, 109});
  ASSERT_TRUE(Slot(0));
  EXPECT_EQ(State("listInventory[1].amount"), "4");
  // The sword joined the stack in entry 1, so nothing needed the place the chest left. With no
  // stack to join, the result would have moved into entry 0.
  EXPECT_EQ(State("listInventory[0]"), "null") << "the last chest empties its entry";
  EXPECT_FALSE(h.visible("InventoryContainer.listGo[0].item"));
}

TEST_F(InventoryPages, AFullBagKeepsTheChestUnlessItIsTheLastOfItsStack) {
  Tab(kBagTab);
  Put(0, inventory::MakeChest("刀", 1))->amount = 2;
  // Entry 0 is taken already, so this fills the other 129 and leaves no place for a sword.
  FillBag();
  Random::Queue({1, 1, 1});
  ASSERT_TRUE(Slot(0));
  EXPECT_EQ(Tip(), InventoryManager::kBagFullTip);
  EXPECT_EQ(Sound(), "error");
  EXPECT_EQ(State("listInventory[0].amount"), "2") << "nothing used up";
  EXPECT_FALSE(h.visible("InventoryManager.panelChestEffect"));

  // With a single chest left, opening it frees its own entry, and that is the room the result
  // needs. With two left the entry stays taken and the opening is refused.
  Bag()[0]->amount = 1;
  Random::Queue({1, 1, 1});
  ASSERT_TRUE(Slot(0));
  EXPECT_EQ(State("listInventory[0].name"), "黑铁刀") << "the last chest's entry takes its result";
}

TEST_F(InventoryPages, OpenAllOpensTheWholeStackAndSaysWhatCameOut) {
  Tab(kBagTab);
  Put(0, inventory::MakeChest("靴子", 2))->amount = 3;
  // An untouched piece of grade C, for the first result to stack on.
  Put(1, Fresh(1, "靴子"));
  ASSERT_TRUE(h.toggle("InventoryManager.toggle全部打开", true));
  // Three draws for each chest: {1, 50, 1}, {1, 1, 1}, {1, 90, 1}. The middle one sets the grade,
  // and the last is too low for S. The C piece joins entry 1, the D piece takes the empty entry 2,
  // and the B piece gets entry 0 as the third chest leaves it.
  Random::Queue({1, 50, 1, 1, 1, 1, 1, 90, 1});  // C, D, B
  ASSERT_TRUE(Slot(0));
  EXPECT_EQ(State("listInventory[1].amount"), "2") << "the C piece joined the untouched one";
  EXPECT_EQ(State("listInventory[2].name"), "黑铁靴子");
  EXPECT_EQ(State("listInventory[0].name"), "白银靴子") << "the last chest's entry took the last piece";
  EXPECT_TRUE(h.visible("InventoryManager.panel开箱结果"));
  // Lists the results in the order drawn and counts what came out, not what the bag holds: the C
  // boots read ×1 although their stack is now 2.
  EXPECT_EQ(h.text("InventoryManager.text开箱结果"), "打开了3个宝箱:\n青铜靴子×1  黑铁靴子×1  白银靴子×1  ");

  // In a bag with room for two results the third chest stays.
  ASSERT_TRUE(h.press("InventoryManager.panel开箱结果/Box/BtSure"));
  Put(3, inventory::MakeChest("项链", 1))->amount = 3;
  // Entries 0 to 3 are in use, so the filler goes into 4 to 128 and only 129 is free.
  FillBag(1);
  // {1, 1, 1} gives the D piece that takes entry 129. For {1, 80, 1} two chests still occupy entry
  // 3, so the C piece has no place and that chest is not used up: 3 - 1 = 2.
  Random::Queue({1, 1, 1, 1, 80, 1});  // D, then C which finds no room
  ASSERT_TRUE(Slot(3));
  EXPECT_EQ(State("listInventory[129].name"), "黑铁项链");
  EXPECT_EQ(State("listInventory[3].amount"), "2") << "the chest without room for its result stays";
  EXPECT_NE(h.text("InventoryManager.text开箱结果").find("背包满了"), std::string::npos);
}

TEST_F(InventoryPages, DetailsShowWhatFitsTheItemAndWhereItWasOpened) {
  Tab(kBagTab);
  auto sword = Put(0, Fresh(0, "剑"));
  sword->level = 3;
  ASSERT_TRUE(Slot(0));
  EXPECT_TRUE(h.visible("GoodsCtl"));
  // The sword gives 12 for each level, so 3 x 12 = 36.
  EXPECT_EQ(h.text("GoodsCtl.panelEquipInfo.textAttribute"), "36");
  EXPECT_EQ(State("listInventory[0].attribute"), "36") << "opening the card stores the value";
  EXPECT_EQ(h.text("GoodsCtl.panelEquipInfo.text特殊"), "攻速 +0.1");
  EXPECT_TRUE(h.visible("GoodsCtl.bt强化"));
  EXPECT_TRUE(h.visible("GoodsCtl.bt分配"));
  EXPECT_FALSE(h.visible("GoodsCtl.bt脱下"));
  ASSERT_TRUE(h.press("GoodsCtl.bt分配"));
  EXPECT_TRUE(h.visible("GoodsCtl.panel分配武将"));
  EXPECT_TRUE(h.visible("GoodsCtl.panel分配军团")) << "a sword may go to a legion";
  ASSERT_TRUE(h.press("GoodsCtl.btClose"));

  sword->listAttribute附加->at(2) = std::make_shared<DataAttribute>(6, 5, 1);
  // An extra attribute also counts once for each level: 5 x 4 = 20 in the line checked below.
  sword->level = 4;
  ASSERT_TRUE(Slot(0));
  // A row of the card belongs to the place with the same index, so row 2 shows while the empty
  // place 0 leaves its row hidden.
  EXPECT_TRUE(h.visible("GoodsCtl.panelEquipInfo.listGo附加[2]"));
  EXPECT_FALSE(h.visible("GoodsCtl.panelEquipInfo.listGo附加[0]"));
  EXPECT_EQ(h.text("GoodsCtl.panelEquipInfo.listGo附加[2]/Text"), "闪避: +20");
  ASSERT_TRUE(h.press("GoodsCtl.btClose"));

  Put(1, Fresh(0, "弓"));
  ASSERT_TRUE(Slot(1));
  ASSERT_TRUE(h.press("GoodsCtl.bt分配"));
  EXPECT_TRUE(h.visible("GoodsCtl.panel分配武将"));
  EXPECT_FALSE(h.visible("GoodsCtl.panel分配军团")) << "a bow is for generals only";
  ASSERT_TRUE(h.press("GoodsCtl.btClose"));

  Put(2, Fresh(0, "戒指"))->amount = 2;
  ASSERT_TRUE(Slot(2));
  EXPECT_TRUE(h.visible("GoodsCtl.panel分离"));
  EXPECT_FALSE(h.visible("GoodsCtl.panelInfo"));
  // A stack still says what each of its pieces is.
  const std::string stats = h.text("GoodsCtl.panel分离.textStats");
  // Takes the whole first line, so that "等级: 10" could not pass for level 1.
  EXPECT_EQ(stats.substr(0, stats.find('\n')), "等级: 1") << stats;
  EXPECT_NE(stats.find(AttributeName(*DataManager::Instance, Bag()[2]->attributeIndex) + ": "), std::string::npos)
      << stats;
  EXPECT_NE(stats.find("品阶: D"), std::string::npos) << stats;
  ASSERT_TRUE(h.press("GoodsCtl.btClose"));

  Put(3, (*DataManager::Instance->listSkill)[0]);
  ASSERT_TRUE(Slot(3));
  EXPECT_TRUE(h.visible("GoodsCtl.panelSkillInfo"));
  EXPECT_FALSE(h.visible("GoodsCtl.panelEquipInfo"));
  EXPECT_FALSE(h.visible("GoodsCtl.bt强化"));
  EXPECT_TRUE(h.visible("GoodsCtl.bt分配"));
  EXPECT_EQ(h.text("GoodsCtl.panelSkillInfo.textName"), "旋风斩");
}

TEST_F(InventoryPages, EnhanceStopsAtTheTeamLevelAndMakesThePieceUnique) {
  Tab(kBagTab);
  Put(0, Fresh(0, "剑"));
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.bt强化"));
  EXPECT_EQ(h.text("GoodsCtl.panel强化.textMoney"), "需银两: 1");
  ASSERT_TRUE(h.press("GoodsCtl.panel强化.btMoney"));
  // The refusal comes before payment: level and money are both unchanged below.
  EXPECT_EQ(Tip(), "不能超过队伍等级") << "level 1 at team level 1";
  EXPECT_EQ(State("listInventory[0].level"), "1");
  EXPECT_EQ(State("listPlayer[0].money"), "10000");

  Set("state.listPlayer[0].levelTeam", "5");
  // Four presses lead from level 1 to 5, which is the new team level. They cost 1, 2, 3 and 4
  // silver, 10 in all.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(h.press("GoodsCtl.panel强化.btMoney"));
  EXPECT_EQ(State("listInventory[0].level"), "5");
  EXPECT_EQ(State("listPlayer[0].money"), std::to_string(10000 - 1 - 2 - 3 - 4));
  // The next step costs 10 and not 5, so the price does not simply go on rising by one.
  EXPECT_EQ(h.text("GoodsCtl.panel强化.textMoney"), "需银两: 10");
  EXPECT_EQ(State("listInventory[0].attribute"), "60");
  EXPECT_EQ(h.text("GoodsCtl.panelEquipInfo.textAttribute"), "60");
  EXPECT_EQ(h.text("GoodsCtl.panelEquipInfo.textLevel"), "5") << "the card's level follows at once";
  EXPECT_EQ(State("listInventory[0].isStackable"), "false");
  EXPECT_FALSE(h.visible("InventoryContainer.listGo[0].item.textAmount")) << "a unique piece shows no count";
  EXPECT_EQ(Sound(), "change");

  // Written straight into the record, so the card must be closed and opened again to show it. The
  // piece is also at the team level here, but that limit alone only answers with a tip, as above;
  // the button disappears because 100 is the top.
  Bag()[0]->level = 100;
  Set("state.listPlayer[0].levelTeam", "100");
  ASSERT_TRUE(h.press("GoodsCtl.btClose"));
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.bt强化"));
  EXPECT_FALSE(h.visible("GoodsCtl.panel强化.btMoney")) << "level 100 is the top";
}

TEST_F(InventoryPages, RefineKeepsTheBetterQualityAndPaysEitherWay) {
  Tab(kBagTab);
  auto sword = Put(0, Fresh(1, "剑"));  // grade C: base values 12 and 4
  sword->level = 3;
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.bt精铸"));
  EXPECT_EQ(h.text("GoodsCtl.panel精铸.textMoney"), "需银两: 100");
  EXPECT_EQ(h.text("GoodsCtl.panel精铸.textGem"), "需宝石: 2");

  // Refining takes a single draw. Quality 2 adds 2 x 4 = 8 to the base 12, so at level 3 the value
  // becomes (12 + 8) x 3 = 60.
  Random::Queue(95);  // quality 2
  ASSERT_TRUE(h.press("GoodsCtl.panel精铸.btMoney"));
  EXPECT_EQ(State("listInventory[0].品质"), "2");
  EXPECT_EQ(State("listInventory[0].attributeBase品质"), "8");
  EXPECT_EQ(State("listInventory[0].attribute"), "60");
  EXPECT_EQ(State("listPlayer[0].money"), "9900");
  // The sound tells the two outcomes apart: "levelup" for a better quality, "change" for a paid
  // attempt that improved nothing.
  EXPECT_EQ(Sound(), "levelup");

  Random::Queue(1);  // quality 0: lower, nothing but the price changes
  ASSERT_TRUE(h.press("GoodsCtl.panel精铸.btMoney"));
  EXPECT_EQ(State("listInventory[0].品质"), "2");
  EXPECT_EQ(State("listPlayer[0].money"), "9800");
  EXPECT_EQ(Sound(), "change");

  Random::Queue(100);  // quality 3: the money refine is done
  ASSERT_TRUE(h.press("GoodsCtl.panel精铸.btMoney"));
  // Silver stops at quality 3 and gems can still reach 4, so the two buttons disappear at
  // different times.
  EXPECT_FALSE(h.visible("GoodsCtl.panel精铸.btMoney"));
  EXPECT_EQ(h.text("GoodsCtl.panel精铸.textMoney"), "已上限");

  Set("state.listPlayer[0].vip", "2");
  Random::Queue(109);  // S at VIP 2
  // Costs 2 of the 100 gems.
  ASSERT_TRUE(h.press("GoodsCtl.panel精铸.btGem"));
  EXPECT_EQ(State("listInventory[0].品质"), "4");
  EXPECT_EQ(State("listPlayer[0].gem"), "98");
  EXPECT_FALSE(h.visible("GoodsCtl.panel精铸.btGem"));
  EXPECT_EQ(h.text("GoodsCtl.panel精铸.textGem"), "已上限");
}

TEST_F(InventoryPages, WorkshopPricesThePlayerCannotPayShowInTheWarningColour) {
  const std::string warning = "1,0.36,0.3,1";
  Tab(kBagTab);
  auto sword = Put(0, Fresh(1, "剑"));  // grade C, level 1: enhance 2 silver, refine 100 or 2 gems, enchant 100
  ASSERT_TRUE(Slot(0));
  struct Case {
    const char* open;     // the details button that shows the panel
    const char* price;    // the price text
    const char* balance;  // what it is paid from
    int cost;
  };
  const Case cases[] = {
      {"GoodsCtl.bt强化", "GoodsCtl.panel强化.textMoney", "state.listPlayer[0].money", 2},
      {"GoodsCtl.bt精铸", "GoodsCtl.panel精铸.textMoney", "state.listPlayer[0].money", 100},
      {"GoodsCtl.bt精铸", "GoodsCtl.panel精铸.textGem", "state.listPlayer[0].gem", 2},
      {"GoodsCtl.bt附魔", "GoodsCtl.panel附魔.textMoney", "state.listPlayer[0].money", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    // Each case leaves a balance at exactly its own price, so both are filled up again before the
    // next one.
    Set("state.listPlayer[0].money", "10000");
    Set("state.listPlayer[0].gem", "100");
    ASSERT_TRUE(h.press(c.open));
    // The colour is read after a frame has passed, here and after each change of a balance below.
    h.frames(1);
    // Taken from the screen for each price, so the test fixes only the warning colour and not the
    // usual one.
    const std::string normal = h.value(std::string(c.price) + ".color");
    EXPECT_NE(normal, warning) << "10,000 silver and 100 gems pay every price here";
    // Tests both sides of the limit: 99 silver for a price of 100 must warn, and exactly 100 must
    // not.
    Set(c.balance, std::to_string(c.cost - 1));
    h.frames(1);
    EXPECT_EQ(h.value(std::string(c.price) + ".color"), warning);
    Set(c.balance, std::to_string(c.cost));  // an equal balance pays
    h.frames(1);
    EXPECT_EQ(h.value(std::string(c.price) + ".color"), normal);
  }

  // A price no longer offered is no warning, however poor the player.
  Set("state.listPlayer[0].money", "0");
  Set("state.listPlayer[0].gem", "0");
  // The top level and the top quality end both offers. The card is then reopened because the
  // record was changed behind it.
  sword->level = 100;
  sword->品质 = 4;
  ASSERT_TRUE(h.press("GoodsCtl.btClose"));
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.bt强化"));
  h.frames(1);
  EXPECT_FALSE(h.visible("GoodsCtl.panel强化.btMoney"));
  EXPECT_NE(h.value("GoodsCtl.panel强化.textMoney.color"), warning);
  ASSERT_TRUE(h.press("GoodsCtl.bt精铸"));
  h.frames(1);
  EXPECT_EQ(h.text("GoodsCtl.panel精铸.textGem"), "已上限");
  EXPECT_NE(h.value("GoodsCtl.panel精铸.textMoney.color"), warning);
  EXPECT_NE(h.value("GoodsCtl.panel精铸.textGem.color"), warning);
}

TEST_F(InventoryPages, EnchantReplacesEveryExtraAttributeInDrawOrder) {
  Tab(kBagTab);
  auto ring = Put(0, Fresh(2, "戒指"));  // grade B: up to three places
  // Quality 1 and level 2 make both effects visible: the quality enters the stored value, the
  // level only the text on the card.
  ring->品质 = 1;
  ring->level = 2;
  (*ring->listAttribute附加)[5] = std::make_shared<DataAttribute>(0, 99, 0);
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.bt附魔"));
  EXPECT_EQ(h.text("GoodsCtl.panel附魔.textMoney"), "需银两: 150");
  // The first draw is the number of places, followed by a pair for each: attribute index, then
  // attribute level. So 2 | 0, 1 | 8, 0. The places are filled from the front, which puts
  // attribute 8 at place 1.
  Random::Queue({2, 0, 1, 8, 0});  // two places: 生命 at level 1, 格挡 at level 0
  ASSERT_TRUE(h.press("GoodsCtl.panel附魔.btMoney"));
  EXPECT_EQ(State("listPlayer[0].money"), "9850");
  // The list keeps its seven places, and those not drawn are null.
  EXPECT_EQ(State("listInventory[0].listAttribute附加.length"), "7");
  EXPECT_EQ(State("listInventory[0].listAttribute附加[0].attributeIndex"), "0");
  EXPECT_EQ(State("listInventory[0].listAttribute附加[0].attribute"), "28");  // HP, B, quality step 1
  EXPECT_EQ(State("listInventory[0].listAttribute附加[0].attributeLevel"), "1");
  EXPECT_EQ(State("listInventory[0].listAttribute附加[1].attributeIndex"), "8");
  EXPECT_EQ(State("listInventory[0].listAttribute附加[1].attribute"), "3");
  EXPECT_EQ(State("listInventory[0].listAttribute附加[5]"), "null") << "earlier places are gone";
  // 28 for each level, at level 2: 56.
  EXPECT_EQ(h.text("GoodsCtl.panelEquipInfo.listGo附加[0]/Text"), "生命: +56");
  EXPECT_FALSE(h.visible("GoodsCtl.panelEquipInfo.listGo附加[5]"));
  EXPECT_EQ(State("listInventory[0].isStackable"), "false");
}

TEST_F(InventoryPages, SplitNeedsAnEmptyEntryAndDestroyAsksFirst) {
  Tab(kBagTab);
  Put(0, Fresh(0, "项链"))->amount = 2;
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.panel分离.bt分离"));
  // One piece stays and the other moves to the first empty entry, marked unstackable so that it
  // will not merge back.
  EXPECT_EQ(State("listInventory[0].amount"), "1");
  EXPECT_EQ(State("listInventory[0].isStackable"), "true") << "the stack stays stackable";
  EXPECT_TRUE(h.visible("InventoryContainer.listGo[0].item.textAmount"));
  EXPECT_EQ(State("listInventory[1].isStackable"), "false");
  EXPECT_FALSE(h.visible("InventoryContainer.listGo[1].item.textAmount"));
  EXPECT_FALSE(h.visible("GoodsCtl"));

  Bag()[0]->amount = 5;
  // Entries 0 and 1 are in use, so this takes 2 to 129 and leaves nowhere to put a split piece.
  FillBag();
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.panel分离.bt分离"));
  EXPECT_EQ(Tip(), InventoryManager::kBagFullTip);
  EXPECT_EQ(State("listInventory[0].amount"), "5") << "a full bag keeps the stack whole";

  // The card is still open: neither the refused split nor the 取消 below closes it, only the
  // confirmed action does.
  ASSERT_TRUE(h.press("GoodsCtl.panel分离.bt销毁"));
  EXPECT_TRUE(h.visible("GoodsCtl.panel确认"));
  ASSERT_TRUE(h.press("GoodsCtl.bt取消"));
  EXPECT_EQ(State("listInventory[0].amount"), "5");
  ASSERT_TRUE(h.press("GoodsCtl.panel分离.bt销毁"));
  ASSERT_TRUE(h.press("GoodsCtl.bt确认"));
  EXPECT_EQ(State("listInventory[0]"), "null");
  EXPECT_FALSE(h.visible("GoodsCtl"));
}

TEST_F(InventoryPages, SellingAskesOnlyForGoodItems) {
  Tab(kBagTab);
  Put(0, Fresh(0, "腰带"));
  Put(1, Fresh(4, "腰带"));
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.bt出售"));
  EXPECT_EQ(State("listInventory[0]"), "null") << "a D piece goes at once";
  ASSERT_TRUE(Slot(1));
  ASSERT_TRUE(h.press("GoodsCtl.bt出售"));
  EXPECT_EQ(h.text("GoodsCtl.text确认"), "确定出售黄金腰带?");
  ASSERT_TRUE(h.press("GoodsCtl.bt确认"));
  EXPECT_EQ(State("listInventory[1]"), "null");
}

TEST_F(InventoryPages, AssignmentSwapsWithTheSlotAndFollowsThePairingRules) {
  RecruitGeneral();
  Tab(kBagTab);
  Put(0, Fresh(0, "弓"));
  Put(1, Fresh(0, "盾牌"));
  Put(2, Fresh(0, "枪"));
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.bt分配"));
  // Can only be pressed once a general is chosen. A refused choice hides it again, as the shield
  // shows further down.
  EXPECT_FALSE(h.visible("GoodsCtl.panel分配武将.btSure"));
  ASSERT_TRUE(h.press("GoodsCtl.panel分配武将.listGo[0]"));
  h.frames(1);
  EXPECT_EQ(h.value("GoodsCtl.panel分配武将.listGo[0].color"), "0,1,0,1");
  ASSERT_TRUE(h.press("GoodsCtl.panel分配武将.btSure"));
  EXPECT_EQ(State("listTeam[0].listEquip[1].name"), "黑铁弓");
  EXPECT_EQ(State("listTeam[0].type攻击类型"), "远程");
  EXPECT_EQ(State("listInventory[0]"), "null");
  // The bow's reach. With a near weapon it is 2, as the test on taking off checks.
  EXPECT_EQ(State("listTeam[0].attackDistance"), "10") << "the totals are recomputed";
  EXPECT_FALSE(h.visible("GoodsCtl"));
  EXPECT_EQ(Sound(), "equip");

  ASSERT_TRUE(Slot(1));
  ASSERT_TRUE(h.press("GoodsCtl.bt分配"));
  ASSERT_TRUE(h.press("GoodsCtl.panel分配武将.listGo[0]"));
  // The pairing is checked as soon as the general is pressed, and a refusal sets the choice back
  // to -1.
  EXPECT_EQ(Tip(), "弓和盾不能同时装备");
  EXPECT_EQ(h.value("GoodsCtl.panel分配武将.currentIndex"), "-1");
  h.frames(1);
  EXPECT_FALSE(h.visible("GoodsCtl.panel分配武将.btSure"));
  ASSERT_TRUE(h.press("GoodsCtl.btClose"));

  ASSERT_TRUE(Slot(2));
  ASSERT_TRUE(h.press("GoodsCtl.bt分配"));
  ASSERT_TRUE(h.press("GoodsCtl.panel分配武将.listGo[0]"));
  h.frames(1);
  ASSERT_TRUE(h.press("GoodsCtl.panel分配武将.btSure"));
  EXPECT_EQ(State("listTeam[0].listEquip[1].name"), "黑铁枪");
  // A swap needs no free entry: the old weapon takes the place the new one left.
  EXPECT_EQ(State("listInventory[2].name"), "黑铁弓") << "the bow went into the spear's entry";
  EXPECT_EQ(State("listTeam[0].type攻击类型"), "近战");
}

TEST_F(InventoryPages, TakingOffFollowsTheWeaponSlotAndNeedsRoom) {
  RecruitGeneral();
  DataCha& general = *(*DataManager::Instance->listTeam)[0];
  (*general.listEquip)[1] = Fresh(0, "弓");
  (*general.listEquip)[5] = Fresh(0, "戒指");
  // The bow was written straight into the slot, so the attack type that assigning would have set
  // must be set by hand.
  general.type攻击类型 = "远程";
  Tab(kTeamTab);
  ASSERT_TRUE(h.press("TeamCtl.teamEquipSKill.listGoEquip[5]"));
  EXPECT_TRUE(h.visible("GoodsCtl.bt脱下"));
  EXPECT_FALSE(h.visible("GoodsCtl.bt分配"));
  ASSERT_TRUE(h.press("GoodsCtl.bt脱下"));
  EXPECT_EQ(State("listInventory[0].name"), "黑铁戒指");
  EXPECT_EQ(State("listTeam[0].listEquip[5]"), "null");
  // Only the weapon slot, index 1, decides the attack type; taking off the ring must not reset it.
  EXPECT_EQ(State("listTeam[0].type攻击类型"), "远程") << "still holding the bow";

  FillBag();
  ASSERT_TRUE(h.press("TeamCtl.teamEquipSKill.listGoEquip[1]"));
  ASSERT_TRUE(h.press("GoodsCtl.bt脱下"));
  EXPECT_EQ(Tip(), InventoryManager::kBagFullTip);
  EXPECT_EQ(State("listTeam[0].listEquip[1].name"), "黑铁弓") << "a full bag leaves it worn";
  // The card stays open after the refusal, so the same button can be pressed again once there is
  // room.
  EXPECT_TRUE(h.visible("GoodsCtl"));

  // Makes entry 7 the only free one, so the bow must turn up exactly there.
  Bag()[7] = nullptr;
  ASSERT_TRUE(h.press("GoodsCtl.bt脱下"));
  EXPECT_EQ(State("listInventory[7].name"), "黑铁弓");
  EXPECT_EQ(State("listTeam[0].type攻击类型"), "近战");
  EXPECT_EQ(State("listTeam[0].attackDistance"), "2");
}

TEST_F(InventoryPages, WorkshopOnALegionsItemRecomputesTheLegion) {
  Tab(kRecruitTab);
  ASSERT_TRUE(h.press("招募Ctl.list军团[0]"));
  ASSERT_TRUE(h.press("招募Ctl.btMoney"));
  DataCha& legion = *(*DataManager::Instance->list军团)[0];
  (*legion.listEquip)[2] = Fresh(0, "盔甲");
  // At team level 1 the enhancement would be refused.
  Set("state.listPlayer[0].levelTeam", "10");
  Tab(3);
  // The armour was written straight into the list, so this total does not include it yet. The
  // difference below is therefore the full value at level 2, 12, and not just the 6 that one level
  // adds.
  const std::string before = State("list军团[0].listAttribute[2].attribute");
  ASSERT_TRUE(h.press("军团Ctl.equipSkill军团.listGoEquip[2]"));
  ASSERT_TRUE(h.press("GoodsCtl.bt强化"));
  ASSERT_TRUE(h.press("GoodsCtl.panel强化.btMoney"));
  EXPECT_EQ(State("list军团[0].listEquip[2].level"), "2");
  // The armour at level 2 now counts: 2 x (5 + 1) on top of the legion's own defence.
  EXPECT_EQ(std::stoi(State("list军团[0].listAttribute[2].attribute")), std::stoi(before) + 12);
}

TEST_F(InventoryPages, DamagedRecordsAreShownAndEveryActionOnThemIsSafe) {
  RecruitGeneral();
  Tab(kBagTab);
  auto odd = std::make_shared<DataGoods>();
  odd->type类型 = "法宝";  // unknown kind
  odd->name = "无名";
  odd->品阶 = 7;
  odd->attributeIndex = 12;
  odd->amount = 1;
  Put(0, Fresh(0, "弓"));
  // Replaces the bow that the same slot has just drawn, so an icon left over from it would be
  // noticed.
  Put(0, odd);
  EXPECT_EQ(h.value("InventoryContainer.listGo[0].item.imageIcon.sprite"), InventoryItem::kUnknownSprite)
      << "not the bow the slot showed before";
  auto heap = Put(1, Fresh(0, "剑"));
  heap->amount = 500;
  auto bare = Put(2, Fresh(0, "头盔"));
  bare->listAttribute附加 = nullptr;
  bare->品阶 = -2;
  bare->amount = 0;
  Put(3, inventory::MakeChest("魔杖", 2));
  Put(4, inventory::MakeChest("剑", 9));
  Put(5, inventory::MakeChest("剑", 2))->amount = 0;
  Put(6, inventory::MakeChest("剑", 2))->amount = -3;
  h.frames(1);

  ASSERT_TRUE(Slot(0));
  EXPECT_TRUE(h.visible("GoodsCtl.panelEquipInfo"));
  ASSERT_TRUE(h.press("GoodsCtl.bt强化"));
  ASSERT_TRUE(h.press("GoodsCtl.bt精铸"));
  ASSERT_TRUE(h.press("GoodsCtl.bt附魔"));
  ASSERT_TRUE(h.press("GoodsCtl.panel附魔.btMoney"));
  // The enchantment must leave a full list of seven places, whatever the record held before.
  EXPECT_EQ(State("listInventory[0].listAttribute附加.length"), "7");
  ASSERT_TRUE(h.press("GoodsCtl.bt分配"));
  ASSERT_TRUE(h.press("GoodsCtl.panel分配武将.listGo[0]"));
  EXPECT_EQ(Tip(), "这件物品无法装备");
  ASSERT_TRUE(h.press("GoodsCtl.btClose"));

  ASSERT_TRUE(Slot(1));
  EXPECT_TRUE(h.visible("GoodsCtl.panel分离"));
  ASSERT_TRUE(h.press("GoodsCtl.panel分离.bt分离"));
  // One piece leaves the oversized stack. It takes an entry of its own, and the count of held
  // entries is made only after that.
  EXPECT_EQ(State("listInventory[1].amount"), "499");

  ASSERT_TRUE(Slot(2));
  ASSERT_TRUE(h.press("GoodsCtl.bt附魔"));
  // One place, attribute 3 at level 0. The record's list was null, so the seven places have to be
  // made anew.
  Random::Queue({1, 3, 0});
  ASSERT_TRUE(h.press("GoodsCtl.panel附魔.btMoney"));
  EXPECT_EQ(State("listInventory[2].listAttribute附加.length"), "7");
  ASSERT_TRUE(h.press("GoodsCtl.btClose"));

  // An unknown kind, a grade outside the table, and entries holding no chest at all: none
  // opens, alone or with "open all", and nothing comes out of them.
  auto held = [&] { return std::count_if(Bag().begin(), Bag().end(), [](const auto& g) { return g != nullptr; }); };
  const auto before = held();
  for (bool all : {false, true}) {
    if (all) { ASSERT_TRUE(h.toggle("InventoryManager.toggle全部打开", true)); }
    for (auto [chest, amount] : {std::pair{3, "1"}, {4, "1"}, {5, "0"}, {6, "-3"}}) {
      // Overwrites the last tip, since each chest gives the same message and an old one would
      // otherwise pass the check.
      Set("GameManager.tipsTextCtl.textContent.text", "none");
      ASSERT_TRUE(Slot(chest));
      EXPECT_EQ(Tip(), "宝箱已损坏,无法打开") << chest;
      EXPECT_EQ(State("listInventory[" + std::to_string(chest) + "].amount"), amount);
      EXPECT_EQ(held(), before) << "chest " << chest << " yielded something";
    }
  }
  h.restart();
  EXPECT_EQ(State("listInventory[0].品阶"), "7") << "saved as it was";
  EXPECT_EQ(State("listInventory[1].amount"), "499");
}

TEST_F(InventoryPages, ChancesShownFollowThePlayersVip) {
  Tab(kBagTab);
  Set("state.listPlayer[0].vip", "4");
  ASSERT_TRUE(h.press("InventoryManager.bt几率"));
  const std::string text = h.text("InventoryManager.panelChances/Text");
  EXPECT_NE(text.find("VIP4"), std::string::npos);
  // The row adds up to 100: 1 + 42.3 + 27 + 18 + 9 + 2.7.
  EXPECT_NE(text.find("宝箱4: 技能书 1%  D 42.3%  C 27%  B 18%  A 9%  S 2.7%"), std::string::npos) << text;

  Put(0, Fresh(0, "剑"));
  ASSERT_TRUE(h.press("InventoryManager.panelChances/BtClose"));
  ASSERT_TRUE(Slot(0));
  ASSERT_TRUE(h.press("GoodsCtl.bt精铸"));
  // Refining yields no books, so its S chance is slightly higher than the chest's: 2.73 against
  // 2.7, which is 99% of it. The two decimals are rounded, so this row adds up to 100.01.
  EXPECT_NE(h.text("GoodsCtl.panel精铸.text几率").find("D 70.91% C 12.73% B 9.09% A 4.55% S 2.73%"), std::string::npos);
}

TEST_F(InventoryPages, FilterByTypeAndGrade) {
  Tab(kBagTab);
  Put(0, Fresh(0, "剑"));
  Put(1, Fresh(2, "剑"));
  Put(2, inventory::MakeChest("剑", 0));
  Put(3, (*DataManager::Instance->listSkill)[2]);
  Put(4, Fresh(0, "头盔"));
  // One digit for each of the first five entries, 1 when its item is visible: "10111" hides only
  // the B sword in entry 1.
  auto shown = [&] {
    std::string s;
    for (int i = 0; i < 5; ++i) s += h.visible("InventoryContainer.listGo[" + std::to_string(i) + "].item") ? '1' : '0';
    return s;
  };
  auto type = [&](int i) { ASSERT_TRUE(h.press("InventoryScreen.listScreenType[" + std::to_string(i) + "]")); };
  auto grade = [&](int i) { ASSERT_TRUE(h.press("InventoryScreen.listScreenLevel[" + std::to_string(i) + "]")); };

  ASSERT_TRUE(h.press("InventoryButton.btScreen"));
  EXPECT_EQ(shown(), "00000") << "nothing chosen shows nothing";
  grade(0);
  EXPECT_EQ(shown(), "10111") << "grade D: D pieces, D chests and every skill book";
  EXPECT_EQ(h.value("InventoryContainer.listGo[0].imageBg.sprite"), "格子0");
  type(0);
  EXPECT_EQ(shown(), "10000") << "weapons of grade D";
  grade(2);
  EXPECT_EQ(shown(), "01000");
  // The background follows the chosen grade and not the item: slot 0 shows it although its own
  // sword is filtered out.
  EXPECT_EQ(h.value("InventoryContainer.listGo[0].imageBg.sprite"), "格子2");
  type(10);  // 技能
  EXPECT_FALSE(h.visible("InventoryScreen.panelLevel"));
  // Choosing skills also drops the chosen grade, so going back to another type starts without one.
  EXPECT_EQ(h.value("InventoryScreen.currentLevel"), "-1");
  EXPECT_EQ(h.value("InventoryContainer.listGo[0].imageBg.sprite"), "格子0");
  EXPECT_EQ(shown(), "00010");
  type(9);  // 宝箱: the grade row is back, with no grade chosen
  EXPECT_TRUE(h.visible("InventoryScreen.panelLevel"));
  EXPECT_EQ(shown(), "00100");
  type(9);
  EXPECT_EQ(shown(), "00000") << "pressing the chosen type again clears it";

  grade(2);
  type(0);
  ASSERT_TRUE(h.press("InventoryButton.btAll"));
  EXPECT_EQ(shown(), "11111");
  EXPECT_EQ(h.value("InventoryContainer.listGo[0].imageBg.sprite"), "格子0");
  ASSERT_TRUE(h.press("InventoryButton.btScreen"));
  EXPECT_EQ(shown(), "01000") << "the choices are kept and applied again";
  // Reopening the filter applies the choice of weapons of grade B again, but the backgrounds stay
  // as the full view left them.
  EXPECT_EQ(h.value("InventoryContainer.listGo[0].imageBg.sprite"), "格子0");
  ASSERT_TRUE(Slot(0));
  EXPECT_FALSE(h.visible("GoodsCtl")) << "a filtered-out slot ignores presses";

  // Goods that change under the open filter follow it: with only chests shown, the last
  // chest's sword joins the hidden stack of swords and stays out of sight.
  type(0);
  // Type 0 and grade 2 were still chosen, and pressing each again clears it. Type 9 then filters
  // alone, so chests of every grade show.
  grade(2);
  type(9);
  ASSERT_EQ(shown(), "00100");
  // A D sword, which joins the one in entry 0. The emptied chest entry is free again, and the
  // helmet below goes there.
  Random::Queue({1, 1, 1});
  ASSERT_TRUE(Slot(2));
  EXPECT_EQ(State("listInventory[0].amount"), "2");
  EXPECT_EQ(shown(), "00000");
  ASSERT_TRUE(h.run("seconds 1.3").ok);
  type(0);
  // Weapons without a grade: both swords, the D stack and the B one.
  EXPECT_EQ(shown(), "11000");
  // A helmet taken off on another page is out of sight too when the bag comes back filtered.
  RecruitGeneral();
  (*(*DataManager::Instance->listTeam)[0]->listEquip)[4] = Fresh(0, "头盔");
  Tab(kTeamTab);
  ASSERT_TRUE(h.press("TeamCtl.teamEquipSKill.listGoEquip[4]"));
  ASSERT_TRUE(h.press("GoodsCtl.bt脱下"));
  ASSERT_EQ(State("listInventory[2].name"), "黑铁头盔");
  Tab(kBagTab);
  // The choice of weapons outlasts the visit to other pages, so the helmet now in entry 2 stays
  // hidden.
  EXPECT_EQ(shown(), "11000");
}

TEST_F(InventoryPages, WornSkillsAndLegionItemsComeOffIntoTheBag) {
  RecruitGeneral();
  ASSERT_TRUE(h.press("招募Ctl.list军团[0]"));
  ASSERT_TRUE(h.press("招募Ctl.btMoney"));
  DataCha& general = *(*DataManager::Instance->listTeam)[0];
  (*general.listSkill)[0] = (*DataManager::Instance->listSkill)[1];
  DataCha& legion = *(*DataManager::Instance->list军团)[0];
  (*legion.listEquip)[6] = Fresh(3, "靴子");

  Tab(kTeamTab);
  ASSERT_TRUE(h.press("TeamCtl.teamEquipSKill.listGoSkill[0]"));
  EXPECT_TRUE(h.visible("GoodsCtl.panelSkillInfo"));
  EXPECT_EQ(h.text("GoodsCtl.panelSkillInfo.text描述"), "20%几率对当前目标造成500%伤害");
  EXPECT_TRUE(h.visible("GoodsCtl.bt脱下"));
  EXPECT_FALSE(h.visible("GoodsCtl.bt分配"));
  EXPECT_FALSE(h.visible("GoodsCtl.bt精铸"));
  ASSERT_TRUE(h.press("GoodsCtl.bt脱下"));
  EXPECT_EQ(State("listInventory[0].name"), "横扫千军");
  EXPECT_EQ(State("listTeam[0].listSkill.length"), "1");
  // Taking a skill off empties its place and keeps the list's length, unlike removing the element.
  EXPECT_EQ(State("listTeam[0].listSkill[0]"), "null");
  EXPECT_FALSE(h.visible("TeamCtl.teamEquipSKill.listGoSkill[0]/Icon"));

  Tab(3);
  ASSERT_TRUE(h.press("军团Ctl.equipSkill军团.listGoEquip[6]"));
  ASSERT_TRUE(h.press("GoodsCtl.bt脱下"));
  EXPECT_EQ(State("listInventory[1].name"), "铂金靴子");
  EXPECT_EQ(State("list军团[0].listEquip[6]"), "null");
  EXPECT_EQ(State("list军团[0].listAttribute[6].attribute"), "0") << "the legion's totals no longer count it";
  EXPECT_FALSE(h.visible("军团Ctl.equipSkill军团.listGoEquip[6]/Icon"));
  EXPECT_EQ(Sound(), "equip");
}

// Loot that arrives while the screen stays (a battle going on) enters the bag at the next
// save point, once a second of game time: a slow or a fast machine sees the same bag.
TEST_F(InventoryPages, PendingLootEntersTheBagAtTheNextSavePointInGameTime) {
  h.seconds(1.0);  // a save point has just passed
  auto& pending = *DataManager::Instance->listDataGoods临时;
  pending.push_back(inventory::MakeChest("刀", 2));
  // Thirty frames make half a second of game time. With the 0.6 seconds below it comes to 1.1, so
  // a save point must fall in between.
  h.frames(30);  // half a second of game time, however long it takes
  EXPECT_EQ(pending.size(), 1u) << "no save point yet";
  h.seconds(0.6);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(State("listInventory[0].name"), "宝箱2");
  Tab(kBagTab);
  EXPECT_EQ(h.text("InventoryContainer.listGo[0].item.textAmount"), "1");
}

TEST_F(InventoryPages, ChestsWonInABattleEnterTheBagWhenTheMainScreenStartsAgain) {
  Put(0, inventory::MakeChest("弓", 3));
  auto& pending = *DataManager::Instance->listDataGoods临时;
  // Same kind and grade as entry 0, so it joins that stack and makes 2; the grade 1 chest after it
  // needs an entry of its own.
  pending.push_back(inventory::MakeChest("弓", 3));
  pending.push_back(inventory::MakeChest("弓", 1));
  h.world().LoadScene("GameMain");
  // Two frames are far shorter than the second between save points, so the loot has to come in
  // through the start of the scene.
  h.frames(2);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(State("listInventory[0].amount"), "2");
  EXPECT_EQ(State("listInventory[1].name"), "宝箱1");
  Tab(kBagTab);
  EXPECT_EQ(h.text("InventoryContainer.listGo[0].item.textAmount"), "2");
}
