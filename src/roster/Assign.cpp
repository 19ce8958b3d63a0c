// The two assignment panels of the item details.
#include "inventory/GoodsCtl.h"
#include "inventory/InventoryManager.h"
#include "inventory/InventoryRules.h"
#include "inventory/ItemContext.h"
#include "roster/AssignRules.h"
#include "roster/TeamAttribute.h"
#include "roster/TeamCtl.h"
#include "roster/TeamEquipSkill.h"
#include "roster/军团Attribute.h"
#include "roster/军团Ctl.h"
#include "roster/军团EquipSkill.h"
#include "roster/分配军团.h"
#include "roster/分配武将.h"

namespace {

constexpr Color kChosen{0, 1, 0, 1};

void Tint(Button* row, Color c) {
  if (row)
    if (auto* img = row->node().Get<Image>()) img->color = c;
}

// Rows 0..count-1 shown with the roster's names, the rest hidden.
void ShowRows(const std::vector<Button*>& rows, const ListRef<DataCha>& roster) {
  const int count = roster ? static_cast<int>(roster->size()) : 0;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    Button* row = rows[i];
    if (!row) continue;
    const DataCha* c = i < count ? (*roster)[i].get() : nullptr;
    roster::SetActive(&row->node(), c != nullptr);
    if (!c) continue;
    if (Node* t = row->node().Find("Text"))
      if (auto* text = t->Get<Text>()) text->text = c->name.value_or("");
  }
}

void Finish(Component& self, int bagIndex) {
  if (InventoryManager::Instance) InventoryManager::Instance->RefreshSlot(bagIndex);
  if (GameManager* gm = GameManager::Instance; gm && gm->goodsCtl) gm->goodsCtl->Close();
  roster::SetActive(&self.node(), false);
  inventory::EquipSound();
}

}  // namespace

// --- shared by both panels -------------------------------------------------------------------

void AssignPanel::OnCreate() {
  for (int i = 0; i < static_cast<int>(listGo.size()); ++i)
    if (listGo[i]) listGo[i]->AddListener([this, i] { OnButtonChose(i); });
  if (btSure) btSure->AddListener([this] { OnButtonSure(); });
  currentIndex = -1;
}

void AssignPanel::OnFrame(float) {
  if (btSure) roster::SetActive(&btSure->node(), currentIndex != -1);
}

void AssignPanel::OnHide() { 初始化(); }

void AssignPanel::SetData(int tempIndex, ListRef<DataGoods> tempList) {
  index = tempIndex;
  list = std::move(tempList);
  RefreshUI();
}

void AssignPanel::初始化() {
  currentIndex = -1;
  for (Button* row : listGo) Tint(row, Colors::White);
}

void AssignPanel::Reflect(Fields& f) {
  f("listGo", listGo)("btSure", btSure)("currentIndex", currentIndex)("index", index);
}

// --- generals --------------------------------------------------------------------------------

void 分配武将::RefreshUI() { ShowRows(listGo, roster::Generals()); }

void 分配武将::OnButtonChose(int tempIndex) {
  currentIndex = tempIndex;
  for (Button* row : listGo) Tint(row, Colors::White);
  const DataGoods* item = inventory::ItemAt(list, index);
  DataCha* general = roster::GeneralAt(tempIndex);
  if (!item || !general) {
    currentIndex = -1;
    return;
  }
  std::optional<std::string> refusal = roster::PairingRefusal(*item, *general);
  if (!refusal && !roster::GeneralTarget(*item, *general)) refusal = roster::kCannotWearTip;
  if (refusal) {
    currentIndex = -1;
    roster::Refuse(*refusal);
    return;
  }
  if (tempIndex < static_cast<int>(listGo.size())) Tint(listGo[tempIndex], kChosen);
  roster::Click();
}

void 分配武将::OnButtonSure() {
  const DataGoods* item = inventory::ItemAt(list, index);
  DataCha* general = roster::GeneralAt(currentIndex);
  if (!item || !general) return;
  // The roster may have changed under an open choice: the rules decide again.
  if (auto refusal = roster::PairingRefusal(*item, *general)) return roster::Refuse(*refusal);
  std::optional<roster::Target> target = roster::GeneralTarget(*item, *general);
  if (!target) return roster::Refuse(roster::kCannotWearTip);
  const bool weapon = inventory::IsWeapon(*item);
  roster::SwapIntoSlot(*list, index, *target);
  if (weapon) general->type攻击类型 = roster::AttackTypeFor(*general);
  const int chosen = currentIndex;
  if (GameManager* gm = GameManager::Instance; gm && gm->teamCtl) {
    TeamCtl& team = *gm->teamCtl;
    const int shown = team.teamAttribute ? team.teamAttribute->indexTeam : 0;
    if (team.teamAttribute) {
      team.teamAttribute->SetData(chosen);
      // The general page keeps showing the general it showed.
      if (shown != chosen) team.teamAttribute->SetData(shown);
    }
    if (team.teamEquipSKill) team.teamEquipSKill->RefreshUI();
  }
  初始化();
  Finish(*this, index);
}

// --- legions ---------------------------------------------------------------------------------

void 分配军团::RefreshUI() { ShowRows(listGo, roster::Legions()); }

void 分配军团::OnButtonChose(int tempIndex) {
  currentIndex = tempIndex;
  for (Button* row : listGo) Tint(row, Colors::White);
  if (tempIndex >= 0 && tempIndex < static_cast<int>(listGo.size())) Tint(listGo[tempIndex], kChosen);
  roster::Click();
}

void 分配军团::OnButtonSure() {
  const DataGoods* item = inventory::ItemAt(list, index);
  DataCha* legion = roster::LegionAt(currentIndex);
  if (!item || !legion) return;
  std::optional<roster::Target> target = roster::LegionTarget(*item, *legion);
  if (!target) return roster::Refuse(roster::kCannotWearTip);
  roster::SwapIntoSlot(*list, index, *target);
  const int chosen = currentIndex;
  if (GameManager* gm = GameManager::Instance; gm && gm->军团Ctl) {
    军团Ctl& page = *gm->军团Ctl;
    const int shown = page.attribute军团 ? page.attribute军团->index军团 : 0;
    if (page.attribute军团) {
      page.attribute军团->SetData(chosen);
      if (shown != chosen) page.attribute军团->SetData(shown);
    }
    if (page.equipSkill军团) page.equipSkill军团->RefreshUI();
  }
  初始化();
  Finish(*this, index);
}
