/*
 * Draws the bag as a grid and keeps it in step with the state. Slots are spawned once; after that
 * a bag notice redraws one slot or all of them, and a check on each frame rebinds the slots when
 * the bag object has been replaced.
 */
#include "inventory/InventoryContainer.h"

#include "inventory/InventoryManager.h"
#include "inventory/InventorySlot.h"
#include "platform/core/World.h"
#include "state/Game.h"

void InventoryContainer::ListenForChanges() {
  game::Listen(Change::Bag, *this, [this](const Notice& n) {
    // A negative index asks for a redraw of the whole grid.
    if (n.bagIndex < 0)
      RefreshAll();
    else
      RefreshSlot(n.bagIndex);
  });
}

void InventoryContainer::InitInventory() {
  const ListRef<DataGoods> bag = game::Bag();
  // Without a bag nothing is built, so a later call can still do it.
  if (!listGo.empty() || !bag) return;
  listGo.reserve(bag->size());
  for (std::size_t i = 0; i < bag->size(); ++i) {
    Node& n = world().Spawn(itemSlot, tfInventory ? tfInventory : &node());
    n.name = "Slot" + std::to_string(i);
    auto* slot = n.Get<InventorySlot>();
    if (!slot) continue;
    slot->manager = manager;
    slot->SetData(static_cast<int>(i), bag);
    listGo.push_back(slot);
  }
  bound_ = bag.get();
}

void InventoryContainer::OnFrame(float) {
  const ListRef<DataGoods> bag = game::Bag();
  if (!bag || listGo.empty()) return;
  // Only the address is compared; changes inside the same bag arrive by notice.
  if (bag.get() == bound_) return;
  bound_ = bag.get();
  for (std::size_t i = 0; i < listGo.size(); ++i) listGo[i]->SetData(static_cast<int>(i), bag);
}

void InventoryContainer::SlotChangeBg(int tempIndex) {
  const InventoryManager* im = manager;
  if (!im || tempIndex < 0 || tempIndex >= static_cast<int>(im->listSprite.size())) return;
  for (InventorySlot* s : listGo) s->RefreshSlotUI(im->listSprite[tempIndex]);
}

void InventoryContainer::RefreshAll() {
  for (InventorySlot* s : listGo) s->RefreshItemUI();
}

void InventoryContainer::RefreshSlot(int index) {
  if (index >= 0 && index < static_cast<int>(listGo.size())) listGo[index]->RefreshItemUI();
}

void InventoryContainer::Reflect(Fields& f) { f("listGo", listGo)("tfInventory", tfInventory); }
