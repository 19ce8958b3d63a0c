// The bag grid: one slot per bag entry, built once per main screen; entries change, slots
// do not.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"

class InventoryManager;
class InventorySlot;
class Node;

class InventoryContainer : public Component {
  LEGIONS_COMPONENT(InventoryContainer)
 public:
  std::string itemSlot = "InventorySlot";  // the slot template
  Node* tfInventory = nullptr;              // the grid parent
  std::vector<InventorySlot*> listGo;       // slot i shows bag entry i

  // Starts hearing of the bag entries that change, and redraws their slots (state/Notices.h). Called by the page builder, since a
  // panel on a hidden page is not created until the page is first shown.
  // The manager that built it; handed on to every slot.
  InventoryManager* manager = nullptr;

  void ListenForChanges();
  // Spawns one slot per bag entry; a second call does nothing.
  void InitInventory();
  // Every slot's background becomes InventoryManager.listSprite[tempIndex].
  void SlotChangeBg(int tempIndex);
  void RefreshAll();
  void RefreshSlot(int index);
  // A load of the state replaces the bag object: the slots then follow the new one.
  void OnFrame(float dt) override;
  void Reflect(Fields& f) override;

 private:
  const void* bound_ = nullptr;  // the bag the slots show
};
