/*
 * Spawns a view for each VIP row and raises the player's level as the advertisement count grows.
 * Row indexes and listGo positions match, so a player's level is also the index of the next row to
 * reach.
 */
#include "rewards/VipCtl.h"

#include "platform/core/World.h"
#include "rewards/VipItem.h"
#include "state/Game.h"

void VipCtl::OnCreate() {
  listGo.clear();
  const auto& rows = *game::VipRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Node& row = world().Spawn(itemVip, tfVip);
    auto* item = row.Get<VipItem>();
    item->SetData(static_cast<int>(i));
    listGo.push_back(item);
  }
}

// The counts on the rows follow the advertisement count, which changes while the page is away.
void VipCtl::OnShow() { RefreshRows(); }

void VipCtl::RefreshRows() {
  for (VipItem* item : listGo)
    if (item) item->RefreshUI();
}

void VipCtl::VipCheck() {
  DataPlayer& player = game::Player();
  const auto& rows = *game::VipRows();
  RefreshRows();
  const int v = player.vip;
  if (v >= kMaxVip || v < 0 || static_cast<std::size_t>(v) >= rows.size() || !rows[static_cast<std::size_t>(v)])
    return;
  if (player.广告次数 < rows[static_cast<std::size_t>(v)]->count) return;
  // One call gives at most one level: from level 2, rows[2] is tested and the level becomes 3. It
  // must rise before the recolouring, which skips rows at or above the level.
  player.vip = v + 1;
  if (static_cast<std::size_t>(v) < listGo.size()) listGo[static_cast<std::size_t>(v)]->RefreshVipTestColor();
  game::Send(Notice::Money());
  game::LevelUpSound();
}

void VipCtl::Reflect(Fields& f) { f("tfVip", tfVip)("listGo", listGo); }
