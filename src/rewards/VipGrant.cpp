#include "rewards/VipGrant.h"

#if __has_include("inventory/InventoryManager.h")
#include "inventory/InventoryManager.h"

Ref<DataGoods> NewVipEquip(const DataGoods& tmpl) { return InventoryManager::CreateNewEquip(tmpl); }

bool VipGrant(const Ref<DataGoods>& goods) {
  return InventoryManager::Instance && InventoryManager::Instance->GoodsToInventory总逻辑(goods);
}
#else
#include "state/DataManager.h"
#include "state/GameManager.h"

// Until the bag's own rules are on the main screen: the first empty entry, or refused.
Ref<DataGoods> NewVipEquip(const DataGoods& tmpl) { return std::make_shared<DataGoods>(tmpl); }

bool VipGrant(const Ref<DataGoods>& goods) {
  for (auto& entry : *DataManager::Instance->listInventory)
    if (!entry) {
      entry = goods;
      return true;
    }
  if (GameManager::Instance) GameManager::Instance->Refuse("背包满了");
  return false;
}
#endif
