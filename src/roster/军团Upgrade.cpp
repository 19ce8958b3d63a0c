/*
 * Sells levels to the legion at index军团: the cap is checked, silver is paid, the record is raised,
 * and then price and totals follow. UpdateMoney stores the price that the next press charges.
 */
#include "roster/军团Upgrade.h"

#include "platform/ui/Layout.h"
#include "roster/UpgradeRules.h"
#include "roster/军团Attribute.h"
#include "state/FeedbackCtl.h"
#include "state/Game.h"

void 军团Upgrade::OnCreate() {
  if (btMoney) btMoney->AddListener([this] { OnButtonMoney(); });
}

void 军团Upgrade::SetData(int tempIndex) {
  index军团 = tempIndex;
  if (game::Empty(game::Legions())) return;
  RefreshUI();
}

void 军团Upgrade::RefreshUI() {
  if (!game::LegionAt(index军团)) return;
  UpdateMoney();
  ui::SetText(textMoney, LevelUpMoneyText(upgradeMoney));
}

void 军团Upgrade::UpdateMoney() {
  if (DataCha* l = game::LegionAt(index军团)) upgradeMoney = LevelUpPrice(l->level);
}

void 军团Upgrade::OnButtonMoney() {
  DataCha* l = game::LegionAt(index军团);
  if (!l) return;
  if (!CanLevelUp(l->level, game::Player().levelTeam)) {
    game::Refuse("不能超过队伍等级");
    return;
  }
  if (!game::SpendMoney(upgradeMoney)) return;
  LevelUpLegion(*l);
  // Brings the stored price up to the new level before another press can use it: after 19 to 20 it
  // goes from 190 to 400.
  RefreshUI();
  FeedbackCtl::Show(l->name.value_or("") + " 升到 " + std::to_string(l->level) + " 级");
  if (attribute军团) attribute军团->SetData(index军团);
  game::LevelUpSound();
}

void 军团Upgrade::Reflect(Fields& f) {
  f("textMoney", textMoney)("btMoney", btMoney)("index军团", index军团)("upgradeMoney", upgradeMoney)(
      "attribute军团", attribute军团);
}
