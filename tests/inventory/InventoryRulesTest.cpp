// The bag's placing and stacking rules, on small bags built for each case.
#include <gtest/gtest.h>

#include "inventory/InventoryRules.h"
#include "state/Catalogue.h"
#include "state/DataManager.h"
#include "support/ShippedContent.h"

using namespace inventory;

namespace {

// Pieces differ only in name, amount and the stackable flag, the other values being fixed, so
// those three alone can decide whether two of them merge. The list of seven is made anew on each
// call, so no two pieces share it.
Ref<DataGoods> Piece(const std::string& name, int amount = 1, bool stackable = true) {
  auto g = std::make_shared<DataGoods>("武器", "剑", stackable, amount, name, 1, 0, 0, 10, 2, 1, 0, 1.0f, 2.0f,
                                       "攻速", 0.1f, MakeList<DataAttribute>(7));
  return g;
}

// The bag shares the records passed in instead of copying them, so a test can still watch them
// through its own pointers. Size must be at least the number of entries, or the resize drops the
// last ones.
List<DataGoods> Bag(std::initializer_list<Ref<DataGoods>> entries, std::size_t size) {
  List<DataGoods> bag(entries);
  // The entries added here are null, and a null entry is a free cell.
  bag.resize(size);
  return bag;
}

}  // namespace

TEST(InventoryRules, StacksMergeUpTo99AndTheRestTakesANewEntry) {
  struct Case {
    int have;
    int add;
    int stackAfter;
    int newEntry;  // amount in entry 1 afterwards, 0 for none
  } cases[] = {
      {98, 1, 99, 0},   // fills the stack exactly
      {99, 1, 99, 1},   // a full stack no longer matches
      {60, 50, 99, 11}, // merged part and remainder
      {1, 1, 2, 0},
  };
  for (const Case& c : cases) {
    // Each case needs a bag of its own because AddWithStacking changes the entries. For 60+50, 39
    // pieces fill the stack to 99 and the other 11 take entry 1.
    List<DataGoods> bag = Bag({Piece("黑铁剑", c.have)}, 4);
    Placement p = AddWithStacking(bag, Piece("黑铁剑", c.add));
    EXPECT_TRUE(p.stored);
    EXPECT_EQ(bag[0]->amount, c.stackAfter) << c.have << "+" << c.add;
    if (c.newEntry) {
      // An assertion that ends the test here, since the next line would otherwise dereference a
      // null entry.
      ASSERT_TRUE(bag[1]) << c.have << "+" << c.add;
      EXPECT_EQ(bag[1]->amount, c.newEntry);
    } else {
      EXPECT_FALSE(bag[1]);
    }
  }
}

TEST(InventoryRules, WhatMergesAndWhatDoesNot) {
  auto chest剑 = MakeChest("剑", 2);
  auto chest刀 = MakeChest("刀", 2);
  auto enhanced = Piece("黑铁剑", 1, false);
  List<DataGoods> bag = Bag({chest剑, enhanced}, 5);

  EXPECT_EQ(MatchingStack(bag, *chest刀), -1) << "same grade, other kind";
  EXPECT_EQ(MatchingStack(bag, *MakeChest("剑", 2)), 0);
  // Entry 1 has this very name but is not stackable, so an equal name is not enough for a match.
  EXPECT_EQ(MatchingStack(bag, *Piece("黑铁剑")), -1) << "an enhanced piece never takes others";
  EXPECT_EQ(MatchingStack(bag, *enhanced), -1) << "nor joins them";

  // With two partial stacks the lower entry always receives.
  List<DataGoods> two = Bag({nullptr, Piece("黑铁剑", 5), Piece("黑铁剑", 3)}, 4);
  // Entry 0 is free and comes before both stacks, so 5+1=6 in entry 1 also shows that merging is
  // preferred to a free cell.
  AddWithStacking(two, Piece("黑铁剑"));
  EXPECT_EQ(two[1]->amount, 6);
  EXPECT_EQ(two[2]->amount, 3);
}

TEST(InventoryRules, TheBagHoldsTheRecordItselfNotACopy) {
  List<DataGoods> bag(3);
  auto piece = Piece("黑铁剑", 1, false);
  ASSERT_TRUE(AddWithStacking(bag, piece).stored);
  // Compares the pointers, not the contents. A caller that keeps its pointer after adding goes on
  // changing what lies in the bag.
  EXPECT_EQ(bag[0], piece);
  piece->level = 7;
  EXPECT_EQ(bag[0]->level, 7);
}

TEST(InventoryRules, AFullBagRefusesAndChangesNothing) {
  // No cell is free: the stack of 60 can take 39 more, and the other entry takes none. Of the 50
  // pieces added next, 11 would have no place, so room has to be established before anything
  // merges.
  List<DataGoods> bag = Bag({Piece("黑铁剑", 60), Piece("青铜剑", 2, false)}, 2);
  auto more = Piece("黑铁剑", 50);

  EXPECT_FALSE(HasRoomFor(bag, *more));
  Placement p = AddWithStacking(bag, more);
  EXPECT_FALSE(p.stored);
  EXPECT_EQ(bag[0]->amount, 60) << "no partial merge when the remainder cannot be placed";
  // The incoming record keeps its amount too, so the caller can offer the same goods again later.
  EXPECT_EQ(more->amount, 50);

  // Goods that still fit onto a stack are merged normally.
  auto fits = Piece("黑铁剑", 39);
  // 60+39 is exactly 99, so a bag without a free cell can still have room.
  EXPECT_TRUE(HasRoomFor(bag, *fits));
  EXPECT_TRUE(AddWithStacking(bag, fits).stored);
  EXPECT_EQ(bag[0]->amount, 99);

  // By now entry 0 is at 99 and entry 1 is occupied, so a new name has nowhere to go.
  EXPECT_FALSE(Place(bag, Piece("白银剑")).stored);
}

TEST(InventoryRules, PendingLootThatFindsNoRoomKeepsWaitingInOrder) {
  List<DataGoods> bag = Bag({MakeChest("剑", 1)}, 2);
  // The two 剑 chests join the one in the bag (1+1+1=3) and 刀 takes the free entry, leaving none
  // for 斧. The last 剑 stands behind 斧 and still gets in, so one item without room must not hold up
  // those after it.
  List<DataGoods> pending = {MakeChest("剑", 1), MakeChest("刀", 3), MakeChest("斧", 4), MakeChest("剑", 1)};
  MovePending(bag, pending);
  EXPECT_EQ(bag[0]->amount, 3);
  EXPECT_EQ(bag[1]->type种类, "刀");
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]->type种类, "斧");
}

// However many chests wait for room, they wait as one pile per kind and grade, and every one
// of them reaches the bag when there is room.
TEST(InventoryRules, WaitingLootGathersIntoPilesThatEnterTheBagAsStacksOf99) {
  const char* kinds[] = {"剑", "刀", "斧", "枪", "弓", "腰带", "盔甲", "护手", "头盔", "戒指", "靴子", "项链", "盾牌"};
  List<DataGoods> pending;
  // 13 and 5 have no common factor, so the two remainders run through all 65 pairs of kind and
  // grade. Each pile ends up with 769 or 770 chests: the limit of 99 does not apply while loot
  // waits.
  for (int i = 0; i < 50000; ++i) pending.push_back(MakeChest(kinds[i % 13], i % 5));
  pending.push_back(std::make_shared<DataGoods>("主动技能", false, 1, "旋风斩", 20, 100, "技能"));
  pending.push_back(std::make_shared<DataGoods>("主动技能", false, 1, "旋风斩", 20, 100, "技能"));
  StackWaiting(pending);
  ASSERT_EQ(pending.size(), 65u + 2u) << "65 piles of chests; goods that do not stack stay apart";
  // The number of piles alone would not reveal chests lost or counted twice in merging, so their
  // amounts are summed as well.
  long long chests = 0;
  for (const auto& g : pending)
    if (IsChest(*g)) chests += g->amount;
  EXPECT_EQ(chests, 50000);
  EXPECT_EQ(pending[0]->type种类, "剑") << "in the order each kind first came";

  struct Case {
    int pile, freeCells, inBag, stillWaiting;
  };
  // A pile of 250 needs three cells, as 99+99+52. With one cell 99 go in and 151 stay in the same
  // waiting entry; with none the pile is untouched.
  const Case cases[] = {{250, 3, 250, 0}, {250, 1, 99, 151}, {250, 0, 0, 250}, {99, 1, 99, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pile) + " waiting, " + std::to_string(c.freeCells) + " free cells");
    List<DataGoods> bag = Bag({}, c.freeCells);
    auto pile = MakeChest("刀", 2);
    pile->amount = c.pile;
    List<DataGoods> waiting = {pile};
    MovePending(bag, waiting);
    int stored = 0;
    for (const auto& g : bag)
      if (g) {
        EXPECT_LE(g->amount, 99);
        stored += g->amount;
      }
    EXPECT_EQ(stored, c.inBag);
    // A pile stored in full must leave the list, not stay with amount 0, so an empty list counts
    // as nothing waiting.
    EXPECT_EQ(waiting.empty() ? 0 : waiting[0]->amount, c.stillWaiting);
  }
}

TEST(InventoryRules, NewEquipmentCopiesTheTemplateWithSevenEmptyPlaces) {
  DataManager dm;
  BuildCatalogue(dm, nullptr, ShippedContent());
  auto templ = CatalogueEquip(dm, 4, "弓");
  ASSERT_TRUE(templ);
  auto bow = CreateNewEquip(*templ);
  EXPECT_NE(bow, templ);
  EXPECT_EQ(bow->name, "黄金弓");
  EXPECT_EQ(bow->attackDistance, 10.0f);
  EXPECT_EQ(bow->attribute特殊Type, "攻击距离");
  EXPECT_TRUE(bow->isStackable);
  ASSERT_TRUE(bow->listAttribute附加);
  EXPECT_EQ(bow->listAttribute附加->size(), 7u);
  // The list has its full size but holds null entries: a place is empty when its pointer is null.
  for (auto& a : *bow->listAttribute附加) EXPECT_FALSE(a);
  EXPECT_FALSE(templ->listAttribute附加) << "the catalogue stays untouched";

  auto belt = CreateNewEquip(*CatalogueEquip(dm, 0, "腰带"));
  EXPECT_EQ(belt->attackSpeed, 0.0f);
  // A kind without a special attribute leaves the type unset, so code that reads it has to test it
  // first.
  EXPECT_FALSE(belt->attribute特殊Type);
  EXPECT_EQ(belt->attributeBase品阶, 50);
}
