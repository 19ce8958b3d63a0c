/*
 * Forwards both steps of a VIP reward to InventoryManager; without a manager instance, granting
 * returns false.
 */
#include "rewards/VipGrant.h"

#include "inventory/InventoryManager.h"

Ref<DataGoods> NewVipEquip(const DataGoods& tmpl) { return InventoryManager::CreateNewEquip(tmpl); }

bool VipGrant(const Ref<DataGoods>& goods) {
  return InventoryManager::Instance && InventoryManager::Instance->GoodsToInventory总逻辑(goods);
}
