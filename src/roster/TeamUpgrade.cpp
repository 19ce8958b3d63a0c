/*
 * Spends a general's unspent points and the player's silver on that general, chosen by indexTeam.
 * Add and Subtract move points only inside pending; the record changes when the distribution is
 * confirmed or a level is bought. Both of those paths then go through Init点数, which starts a new
 * distribution and price from the changed record, and pass the same index to the attribute panel.
 */
#include "roster/TeamUpgrade.h"

#include "platform/core/Node.h"
#include "platform/ui/Layout.h"
#include "roster/TeamAttribute.h"
#include "state/FeedbackCtl.h"
#include "state/Game.h"
#include "state/Int32.h"

void TeamUpgrade::OnCreate() {
  // Bounded by the list as well as by kPointRows, so a short list just leaves rows unwired. Each
  // listener captures i by value and keeps its own row number.
  for (int i = 0; i < static_cast<int>(list点数分配.size()) && i < kPointRows; ++i) {
    Node* row = list点数分配[i];
    if (Node* add = row->Find("Add"))
      if (auto* b = add->Get<Button>()) b->AddListener([this, i] { OnButton点数分配Add(i); });
    if (Node* sub = row->Find("Subtract"))
      if (auto* b = sub->Get<Button>()) b->AddListener([this, i] { OnButton点数分配Subtract(i); });
  }
  if (bt点数分配确认) bt点数分配确认->AddListener([this] { OnButton点数分配确认(); });
  if (btMoney) btMoney->AddListener([this] { OnButtonMoney(); });
}

void TeamUpgrade::OnFrame(float) {
  if (bt点数分配确认) ui::SetActive(&bt点数分配确认->node(), pending.Any());
}

void TeamUpgrade::SetData(int tempIndex) {
  indexTeam = tempIndex;
  // The index is stored even when there are no generals; the texts then stay as they were.
  if (game::Empty(game::Generals())) return;
  Init点数();
}

void TeamUpgrade::Init点数() {
  DataCha* g = game::GeneralAt(indexTeam);
  if (!g) return;
  // Replacing pending drops unconfirmed points without loss, because the record's 剩余点数 was not
  // reduced for them. The price must be updated before RefreshUI, which prints it.
  pending = StartDistribution(*g);
  UpdateMoney();
  RefreshUI();
}

void TeamUpgrade::UpdateMoney() {
  if (DataCha* g = game::GeneralAt(indexTeam)) upgradeMoney = LevelUpPrice(g->level);
}

void TeamUpgrade::RefreshUI() {
  DataCha* g = game::GeneralAt(indexTeam);
  if (!g) return;
  // Shows committed values only, which is right just after Init点数, when nothing is pending. While
  // points are pending, RefreshRow gives the correct text.
  for (int row = 0; row < kPointRows; ++row) ui::SetText(RowText(row), PointRowText(row, CommittedPoints(*g, row)));
  ui::SetText(text剩余点数, RemainingPointsText(g->剩余点数));
  ui::SetText(textMoney, LevelUpMoneyText(upgradeMoney));
}

Text* TeamUpgrade::RowText(int row) const { return row == 0 ? text体质 : row == 1 ? text力量 : text耐力; }

// Shows committed plus pending: with 体质 12 and 5 free points, three presses of Add give 15 in the
// row and 2 remaining.
void TeamUpgrade::RefreshRow(int row) {
  if (DataCha* g = game::GeneralAt(indexTeam))
    ui::SetText(RowText(row), PointRowText(row, Add32(CommittedPoints(*g, row), pending.Row(row))));
  ui::SetText(text剩余点数, RemainingPointsText(pending.可分配点数));
}

void TeamUpgrade::OnButton点数分配Add(int tempIndex) {
  if (!game::GeneralAt(indexTeam) || tempIndex < 0 || tempIndex >= kPointRows) return;
  if (AddPendingPoint(pending, tempIndex)) RefreshRow(tempIndex);
  game::Click();
}

void TeamUpgrade::OnButton点数分配Subtract(int tempIndex) {
  if (!game::GeneralAt(indexTeam) || tempIndex < 0 || tempIndex >= kPointRows) return;
  SubtractPendingPoint(pending, tempIndex);
  RefreshRow(tempIndex);
  game::Click();
}

void TeamUpgrade::OnButton点数分配确认() {
  DataCha* g = game::GeneralAt(indexTeam);
  if (!g) return;
  // Must be read before Init点数 clears pending, or the success line would not appear.
  const bool assigned = pending.体质 || pending.力量 || pending.耐力;
  ConfirmPoints(*g, pending);
  Init点数();
  if (assigned) FeedbackCtl::Show("加点成功：" + g->name.value_or(""));
  if (teamAttribute) teamAttribute->SetData(indexTeam);
  game::Click();
}

void TeamUpgrade::OnButtonMoney() {
  DataCha* g = game::GeneralAt(indexTeam);
  if (!g) return;
  if (!CanLevelUp(g->level, game::Player().levelTeam)) {
    game::Refuse("不能超过队伍等级");
    return;
  }
  // Charges the stored price, the one on display; a failed payment leaves the level alone.
  if (!game::SpendMoney(upgradeMoney)) return;
  LevelUpGeneral(*g);
  // Discards any distribution under way. With 5 unspent points, 2 of them pending, the level-up
  // leaves 10 free and none pending.
  Init点数();
  FeedbackCtl::Show(g->name.value_or("") + " 升到 " + std::to_string(g->level) + " 级");
  if (teamAttribute) teamAttribute->SetData(indexTeam);
  game::LevelUpSound();
}

void TeamUpgrade::Reflect(Fields& f) {
  f("text体质", text体质)("text力量", text力量)("text耐力", text耐力)("list点数分配", list点数分配)(
      "text剩余点数", text剩余点数)("textMoney", textMoney)("bt点数分配确认", bt点数分配确认)("btMoney", btMoney)(
      "indexTeam", indexTeam)("upgradeMoney", upgradeMoney)("体质", pending.体质)("力量", pending.力量)(
      "耐力", pending.耐力)("可分配点数", pending.可分配点数)("teamAttribute", teamAttribute);
}
