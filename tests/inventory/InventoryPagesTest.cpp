// The bag, its chests, the filter, the item details and the workshop in a headless game,
// pressed as a player would.
#include <gtest/gtest.h>

#include <string>

#include "inventory/InventoryManager.h"
#include "inventory/InventoryRules.h"
#include "platform/core/Random.h"
#include "state/DataManager.h"
#include "support/Harness.h"

namespace {

constexpr int kBagTab = 5;

class InventoryPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(h.press("新手Panel.btSure")); }

  void Tab(int index) {
    ASSERT_TRUE(h.toggle("BottomCtl.listToggle[" + std::to_string(index) + "]", true));
    h.frames(1);
  }
  void Set(const std::string& target, const std::string& value) {
    ScriptResult r = h.run("set " + target + " " + value);
    ASSERT_TRUE(r.ok) << r.message;
  }
  std::string Tip() { return h.text("GameManager.tipsTextCtl.textContent"); }
  std::string Sound() { return h.value("AudioManager.audioUI.clip"); }
  std::string State(const std::string& path) { return h.value("state." + path); }
  List<DataGoods>& Bag() { return *DataManager::Instance->listInventory; }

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
    if (inventory::IsChest(*g)) chests += g->amount;
    if (inventory::IsSkill(*g)) ++books;
  }
  EXPECT_EQ(chests, 499);
  EXPECT_EQ(books, 3);
  EXPECT_LE(entries, 68) << "65 kinds of chest stacks and three books";
  EXPECT_EQ(State("listInventory.length"), "130");
}

TEST_F(InventoryPages, LootWaitingWhenTheGameEndsIsInTheBagAfterARestart) {
  // Fill all but one entry, then leave two chests of different kinds waiting.
  for (int i = 0; i < 129; ++i) Bag()[i] = inventory::MakeChest("剑", 0), Bag()[i]->amount = 99;
  DataManager::Instance->listDataGoods临时->push_back(inventory::MakeChest("刀", 2));
  DataManager::Instance->listDataGoods临时->push_back(inventory::MakeChest("斧", 3));
  h.restart();
  EXPECT_EQ(State("listInventory[129].type种类"), "刀");
  EXPECT_EQ(State("listInventory[129].品阶"), "2");
  ASSERT_EQ(DataManager::Instance->listDataGoods临时->size(), 1u) << "the one without room keeps waiting";
  EXPECT_EQ((*DataManager::Instance->listDataGoods临时)[0]->type种类, "斧");
  EXPECT_EQ(Tip(), InventoryManager::kBagFullTip);
}
