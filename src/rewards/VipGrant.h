// How a VIP reward reaches the bag: through the inventory manager, which refuses (with the
// bag-full tip) goods that do not fit.
#pragma once

#include "state/Records.h"

// A fresh piece made from an S-grade catalogue template.
Ref<DataGoods> NewVipEquip(const DataGoods& tmpl);
// Adds the goods with stacking; false (after the bag's refusal) when they do not fit.
bool VipGrant(const Ref<DataGoods>& goods);
