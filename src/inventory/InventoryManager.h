// The one owner of the rules for giving the player goods: every chest result, take-off,
// split, reward and battle loot enters the bag through here. One per main screen.
//
//   if (!InventoryManager::Instance->GoodsToInventory总逻辑(piece)) return;  // bag full: refused
//
// Both adds are all or nothing. When the goods do not fit they show the bag-full tip, play
// the error sound, change nothing and return false, so the caller keeps whatever it was
// about to give away (a chest, a worn item, a reward) and can stop.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "roster/EquipSlots.h"
#include "state/Records.h"

class InventoryContainer;
class InventoryScreen;
class Node;

class InventoryManager : public Component {
  LEGIONS_COMPONENT(InventoryManager)
 public:
  static InventoryManager* Instance;
  static constexpr const char* kBagFullTip = "背包满了";

  Node* panelScreen = nullptr;                  // the grid's filter panel
  InventoryContainer* container = nullptr;      // one slot per bag entry
  InventoryScreen* inventoryScreen = nullptr;   // the filter
  std::vector<std::string> list宝箱Effect;      // effect template per result grade 0..4
  Node* panelChestEffect = nullptr;             // shown while a chest opens
  std::vector<std::string> listSprite;          // slot backgrounds by grade filter 0..4
  // Opens the item details for a bag entry (origin "Inventory"); supplied by the item panel.
  OpenItemHook onOpenItem;
  // While on, pressing a chest opens its whole stack (the bag page's toggle).
  bool open全部 = false;
  class Toggle* toggle全部打开 = nullptr;
  Node* panel开箱结果 = nullptr;  // the summary of an open-all
  Node* panelChances = nullptr;  // the chances of every chest grade
  class Button* bt几率 = nullptr;  // opens panelChances
  class Text* text开箱结果 = nullptr;

  // Adds with stacking (the normal way to give goods). Refuses when they do not all fit.
  bool GoodsToInventory总逻辑(const Ref<DataGoods>& dataGoods);
  // Puts goods into the first empty entry without merging. Refuses when there is none.
  bool GoodsToInventory(const Ref<DataGoods>& dataGoods);
  // Whether GoodsToInventory总逻辑 would take these goods; asks nothing of the player.
  bool HasRoomFor(const DataGoods& dataGoods) const;
  bool HasEmptyEntry() const;
  // The refusal of a full bag: tip and error sound.
  void RefuseBagFull() const;
  // A fresh piece from a catalogue template (seven empty enchant places).
  static Ref<DataGoods> CreateNewEquip(const DataGoods& tempDataGoods);

  // Moves the pending battle loot into the bag; what does not fit keeps waiting.
  void 移入战利品();
  // The developer key A: 499 random chests and the three skill books.
  void 调试物品();
  // Redraws the grid slot of bag entry index.
  void RefreshSlot(int index) const;

  void OnCreate() override;
  void OnFirstFrame() override;  // the grid, then the pending loot
  void OnFrame(float dt) override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;
};
