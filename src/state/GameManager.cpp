/*
 * Changes the two balances of the player record and shows the refusals of the main screen. The
 * TrySpend methods compare the balance with the price, then either refuse with a tip and a sound
 * or hand over to the static Update methods, which clamp the result and send a notice. The
 * instance is needed only for the tip line and the start-up hooks.
 */
#include "state/GameManager.h"

#include <climits>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "state/Game.h"
#include "state/Services.h"
#include "state/TipsTextCtl.h"
#include "state/TopInfo.h"

GameManager* GameManager::Instance = nullptr;

namespace {
// Works on the 64-bit result, so the sum exists in full before it is cut: 2147483600 + 100 gives
// 2147483700 and returns 2147483647.
int Clamp32(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }
}  // namespace

int SaturatingAdd(int a, int b) { return Clamp32(static_cast<long long>(a) + b); }
int SaturatingSub(int a, int b) { return Clamp32(static_cast<long long>(a) - b); }

void GameManager::OnCreate() { Instance = this; }

void GameManager::OnDestroy() {
  // Clears the pointer only if it is still this one, so destroying an old screen late does not
  // unhook its successor.
  if (Instance == this) Instance = nullptr;
}

void GameManager::OnFirstFrame() {
  // Every stored total must be current before any page reads it.
  for (auto& init : onInit所有数据) init();
}

void GameManager::OnFrame(float) {
  if (developerKeys && world().input().GetKeyDown('D')) {
    PrefStore& prefs = Prefs(*this);
    prefs.DeleteAll();
    prefs.Flush();
    Log::Info("数据清除成功");
  }
}

void GameManager::UpdateMoney(const std::string& type, int value) {
  DataPlayer& player = game::Player();
  if (type == "add")
    player.money = SaturatingAdd(player.money, value);
  else if (type == "subtract")
    player.money = SaturatingSub(player.money, value);
  game::Send(Notice::Money());
}

void GameManager::UpdateGem(const std::string& type, int value) {
  DataPlayer& player = game::Player();
  if (type == "add")
    player.gem = SaturatingAdd(player.gem, value);
  else if (type == "subtract")
    player.gem = SaturatingSub(player.gem, value);
  // Gems send the same notice as silver, so one listener keeps both balances current.
  game::Send(Notice::Money());
}

void GameManager::TipsText(const std::string& value) {
  if (!tipsTextCtl) return;
  tipsTextCtl->node().SetActive(true);
  tipsTextCtl->RefreshUI(value);
}

void GameManager::Refuse(const std::string& tip) {
  TipsText(tip);
  game::ErrorSound();
}

bool GameManager::TrySpendMoney(int price) {
  // With a balance of 100, a price of 100 pays and leaves 0, while 101 is refused.
  if (game::Player().money < price) {
    Refuse("银两不足");
    return false;
  }
  UpdateMoney("subtract", price);
  return true;
}

bool GameManager::TrySpendGem(int price) {
  if (game::Player().gem < price) {
    Refuse("宝石不足");
    return false;
  }
  UpdateGem("subtract", price);
  return true;
}

void GameManager::Reflect(Fields& f) {
  f("tipsTextCtl", tipsTextCtl)("topInfo", topInfo)("developerKeys", developerKeys);
}
