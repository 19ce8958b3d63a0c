// What the item panels reach: the bag, the item a panel is bound to (list and index), the
// pages of the wearers, and the interface sounds.
#pragma once

#include <string>

#include "roster/RosterContext.h"
#include "state/PayOrRefuse.h"
#include "state/Records.h"

namespace inventory {

inline ListRef<DataGoods> BagList() { return DataManager::Instance ? DataManager::Instance->listInventory : nullptr; }
inline bool IsBag(const ListRef<DataGoods>& list) { return list && list == BagList(); }

// The record at (list, index), or nullptr for an empty entry or a stale reference.
inline DataGoods* ItemAt(const ListRef<DataGoods>& list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return nullptr;
  return (*list)[index].get();
}

inline void EquipSound() { sound::Equip(); }
inline void ChangedSound() { sound::EquipChange(); }

}  // namespace inventory
