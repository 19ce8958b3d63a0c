/*
 * Raises a legion's grade for silver or gems and shows its grade icon, current growth and both
 * prices. The two buttons differ only in what they spend; both end in 进阶成功后逻辑, which changes the
 * record and refreshes what depends on it. The prices are stored by Update资源 and charged from
 * there.
 */
#include "roster/军团品阶.h"

#include "platform/core/Node.h"
#include "platform/ui/Layout.h"
#include "roster/UpgradeRules.h"
#include "roster/军团Attribute.h"
#include "state/FeedbackCtl.h"
#include "state/Game.h"

void 军团品阶::OnCreate() {
  if (btMoney) btMoney->AddListener([this] { OnButtonMoney(); });
  if (btGem) btGem->AddListener([this] { OnButtonGem(); });
}

void 军团品阶::OnFrame(float) {
  // Checked each frame, so the buttons also follow grade changes made outside this panel.
  if (!game::Empty(game::Legions())) RefreshButtons();
}

void 军团品阶::RefreshButtons() {
  DataCha* l = game::LegionAt(index军团);
  const bool offered = l && CanGradeUp(l->品阶);
  if (btMoney) ui::SetActive(&btMoney->node(), offered);
  if (btGem) ui::SetActive(&btGem->node(), offered);
}

void 军团品阶::SetData(int tempIndex) {
  index军团 = tempIndex;
  if (game::Empty(game::Legions())) return;
  RefreshUI();
}

void 军团品阶::RefreshUI() {
  DataCha* l = game::LegionAt(index军团);
  if (!l) return;
  const auto& grades = game::GradeIcons();
  // A grade without an icon in the list leaves the previous image in place.
  if (image品阶 && l->品阶 >= 0 && l->品阶 < static_cast<int>(grades.size())) image品阶->sprite = grades[l->品阶];
  ui::SetText(textBaseHP, "生命成长(当前): " + std::to_string(l->currentHP成长));
  ui::SetText(textBaseAT, "攻击成长(当前): " + std::to_string(l->currentAT成长));
  ui::SetText(textBaseDF, "防御成长(当前): " + std::to_string(l->currentDF成长));
  Update资源();
}

void 军团品阶::Update资源() {
  DataCha* l = game::LegionAt(index军团);
  if (!l) return;
  // Both prices come from the current grade: at grade 1 they are 200000 silver and 200 gems.
  upgradeMoney = GradeUpMoney(l->品阶);
  upgradeGem = GradeUpGem(l->品阶);
  ui::SetText(textMoney, "需银两:" + std::to_string(upgradeMoney));
  ui::SetText(textGem, "需宝石:" + std::to_string(upgradeGem));
}

// Both grade-ups also stop at the top grade themselves: the buttons hide only at the next
// frame, and a second press before then must not take a legion past grade 4.
void 军团品阶::OnButtonMoney() {
  DataCha* l = game::LegionAt(index军团);
  if (!l || !CanGradeUp(l->品阶)) return;
  // Payment is the last test, so nothing is spent on a legion that cannot rise.
  if (!game::SpendMoney(upgradeMoney)) return;
  进阶成功后逻辑();
}

void 军团品阶::OnButtonGem() {
  DataCha* l = game::LegionAt(index军团);
  if (!l || !CanGradeUp(l->品阶)) return;
  if (!game::SpendGem(upgradeGem)) return;
  进阶成功后逻辑();
}

// Called only after payment has succeeded; it takes no money itself.
void 军团品阶::进阶成功后逻辑() {
  DataCha* l = game::LegionAt(index军团);
  if (!l) return;
  GradeUpLegion(*l);
  // Also stores the prices for the next grade, so it has to run before another press can charge
  // them.
  RefreshUI();
  FeedbackCtl::Show("进阶成功：" + l->name.value_or(""));
  RefreshButtons();
  // The totals are recomputed after GradeUpLegion has set the new growth values.
  if (attribute军团) attribute军团->SetData(index军团);
  game::LevelUpSound();
}

void 军团品阶::Reflect(Fields& f) {
  f("image品阶", image品阶)("textBaseHP", textBaseHP)("textBaseAT", textBaseAT)("textBaseDF", textBaseDF)(
      "textMoney", textMoney)("textGem", textGem)("btMoney", btMoney)("btGem", btGem)("index军团", index军团)(
      "upgradeMoney", upgradeMoney)("upgradeGem", upgradeGem)("attribute军团", attribute军团);
}
