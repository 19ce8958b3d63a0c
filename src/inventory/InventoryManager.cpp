/*
 * Gives goods to the player by running the rules of InventoryRules on the current bag and
 * announcing the result. An add changes the bag list first and then sends one notice per changed
 * entry, which the grid answers by redrawing that slot. An add that finds no room sends the
 * refusal instead. The first frame builds the grid and then moves in the loot that was waiting.
 */
#include "inventory/InventoryManager.h"

#include "inventory/InventoryContainer.h"
#include "inventory/InventoryRules.h"
#include "inventory/InventoryScreen.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "state/Game.h"

InventoryManager* InventoryManager::Instance = nullptr;

namespace {

// The raw pointer does not keep the bag alive, so callers fetch it anew on each call instead of
// storing it.
List<DataGoods>* Bag() {
  const ListRef<DataGoods> bag = game::Bag();
  return bag ? bag.get() : nullptr;
}

struct SkillBook {
  const char* name;
  int 触发百分比;
  int 伤害百分比;
  const char* 描述;
};
// The developer key's books; their texts differ from the catalogue's skills on purpose.
constexpr SkillBook kDebugBooks[] = {
    {"旋风斩", 10, 100, "10%几率对周围一圈造成自身攻击力100%的伤害"},
    {"横扫千军", 10, 500, "10%几率对当前目标造成500%伤害"},
    {"命疗术", 20, 30, "20%几率恢复自身生命,相当于最大生命的百分之30"},
};
constexpr int kDebugChests = 499;

}  // namespace

void InventoryManager::OnCreate() { Instance = this; }

void InventoryManager::OnDestroy() {
  // Cleared only while it still points here, so a manager created before this one is destroyed
  // keeps its place.
  if (Instance == this) Instance = nullptr;
}

void InventoryManager::OnFirstFrame() {
  if (container) container->InitInventory();
  移入战利品();
}

void InventoryManager::OnFrame(float) {
  if (game::DeveloperKeys() && world().input().GetKeyDown('A')) 调试物品();
}

void InventoryManager::RefreshSlot(int index) const { game::Send(Notice::Bag(index)); }

void InventoryManager::RefuseBagFull() const {
  game::Refuse(kBagFullTip);
}

bool InventoryManager::HasRoomFor(const DataGoods& dataGoods) const {
  const List<DataGoods>* bag = Bag();
  return bag && inventory::HasRoomFor(*bag, dataGoods);
}

bool InventoryManager::HasEmptyEntry() const {
  const List<DataGoods>* bag = Bag();
  return bag && inventory::FirstEmpty(*bag) >= 0;
}

// The record passed in may change: with 95 in the stack and 10 given, the stack becomes 99 and
// dataGoods, now 6, goes into an empty entry. Both entries are then redrawn.
bool InventoryManager::GoodsToInventory总逻辑(const Ref<DataGoods>& dataGoods) {
  List<DataGoods>* bag = Bag();
  if (!dataGoods || !bag) return false;
  inventory::Placement p = inventory::AddWithStacking(*bag, dataGoods);
  if (!p.stored) {
    RefuseBagFull();
    return false;
  }
  for (int i : p.changed) RefreshSlot(i);
  return true;
}

// The bag keeps the very record passed in, so a later change to it by the caller also changes the
// entry.
bool InventoryManager::GoodsToInventory(const Ref<DataGoods>& dataGoods) {
  List<DataGoods>* bag = Bag();
  if (!dataGoods || !bag) return false;
  inventory::Placement p = inventory::Place(*bag, dataGoods);
  if (!p.stored) {
    RefuseBagFull();
    return false;
  }
  for (int i : p.changed) RefreshSlot(i);
  return true;
}

Ref<DataGoods> InventoryManager::CreateNewEquip(const DataGoods& tempDataGoods) {
  return inventory::CreateNewEquip(tempDataGoods);
}

void InventoryManager::移入战利品() {
  DataManager* dm = game::Data();
  if (!dm) return;
  // Entries that did change are redrawn even when other loot has to stay behind.
  for (int i : inventory::MovePendingIntoBag(*dm)) RefreshSlot(i);
  // Loot that waits for room is not lost; say so once rather than once per chest.
  if (dm->listDataGoods临时 && !dm->listDataGoods临时->empty())
    RefuseBagFull();
}

void InventoryManager::调试物品() {
  DataManager* dm = game::Data();
  // A chest needs a kind, so an empty list ends here before a random index is drawn.
  if (!dm || dm->listEquipType种类.empty()) return;
  const int kinds = static_cast<int>(dm->listEquipType种类.size());
  for (int i = 0; i < kDebugChests; ++i) {
    const int kind = Rng::Engine().Range(0, kinds);
    const int grade = Rng::Engine().Range(0, inventory::kGrades);
    GoodsToInventory总逻辑(inventory::MakeChest(dm->listEquipType种类[kind], grade));
  }
  // Books are made not stackable, so each one takes an empty entry of its own.
  for (const SkillBook& b : kDebugBooks)
    GoodsToInventory总逻辑(std::make_shared<DataGoods>("主动技能", false, 1, b.name, b.触发百分比, b.伤害百分比, b.描述));
}

void InventoryManager::Reflect(Fields& f) {
  f("panelScreen", panelScreen)("container", container)("inventoryScreen", inventoryScreen)(
      "panelChestEffect", panelChestEffect)("toggle全部打开", toggle全部打开)("open全部", open全部)(
      "panel开箱结果", panel开箱结果)("text开箱结果", text开箱结果)("panelChances", panelChances)(
      "bt几率", bt几率);
}
