// The two assignment panels of the item details.
#include "inventory/InventoryRules.h"
#include "platform/ui/Layout.h"
#include "roster/AssignRules.h"
#include "roster/分配军团.h"
#include "roster/分配武将.h"
#include "state/Game.h"

namespace {

constexpr Color kChosen{0, 1, 0, 1};

// Ignores a null row and a row without an Image, so callers can pass entries of listGo unchecked.
void Tint(Button* row, Color c) {
  if (row)
    if (auto* img = row->node().Get<Image>()) img->color = c;
}

// Rows 0..count-1 shown with the roster's names, the rest hidden.
void ShowRows(const std::vector<Button*>& rows, const ListRef<DataCha>& roster) {
  // A missing roster counts as empty and hides every row. With five rows and three units, rows 3
  // and 4 are hidden; units beyond the last row are not shown.
  const int count = roster ? static_cast<int>(roster->size()) : 0;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    Button* row = rows[i];
    if (!row) continue;
    const DataCha* c = i < count ? (*roster)[i].get() : nullptr;
    ui::SetActive(&row->node(), c != nullptr);
    if (!c) continue;
    if (Node* t = row->node().Find("Text"))
      if (auto* text = t->Get<Text>()) text->text = c->name.value_or("");
  }
}

// Closing steps of both OnButtonSure methods. Call it after the swap, so that the bag notice goes
// out when the entry already holds its new content.
void Finish(AssignPanel& self, int bagIndex) {
  game::Send(Notice::Bag(bagIndex));
  if (self.onDone) self.onDone();
  ui::SetActive(&self.node(), false);
  game::EquipSound();
}

}  // namespace

// --- shared by both panels -------------------------------------------------------------------

void AssignPanel::OnCreate() {
  // The row number is captured by value and is used as the roster index too, so rows and roster
  // must keep the same order.
  for (int i = 0; i < static_cast<int>(listGo.size()); ++i)
    if (listGo[i]) listGo[i]->AddListener([this, i] { OnButtonChose(i); });
  if (btSure) btSure->AddListener([this] { OnButtonSure(); });
  currentIndex = -1;
}

// The button is derived from currentIndex on every frame, so code that sets or clears a choice
// need not touch the button.
void AssignPanel::OnFrame(float) {
  if (btSure) ui::SetActive(&btSure->node(), currentIndex != -1);
}

void AssignPanel::OnHide() { 初始化(); }

// index is the entry in the item list, while currentIndex is the chosen unit. An earlier choice is
// not cleared here; 初始化 does that when the panel hides.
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

void 分配武将::RefreshUI() { ShowRows(listGo, game::Generals()); }

// Takes the choice first and withdraws it to -1 on a refusal, so a refused general leaves no row
// tinted and no confirm button.
void 分配武将::OnButtonChose(int tempIndex) {
  currentIndex = tempIndex;
  for (Button* row : listGo) Tint(row, Colors::White);
  const DataGoods* item = game::ItemAt(list, index);
  DataCha* general = game::GeneralAt(tempIndex);
  if (!item || !general) {
    currentIndex = -1;
    return;
  }
  // The pairing rules come first, so their specific tip wins over the general "cannot wear" one.
  std::optional<std::string> refusal = roster::PairingRefusal(game::GameContent(), *item, *general);
  if (!refusal && !roster::GeneralTarget(*item, *general)) refusal = roster::kCannotWearTip;
  if (refusal) {
    currentIndex = -1;
    game::Refuse(*refusal);
    return;
  }
  if (tempIndex < static_cast<int>(listGo.size())) Tint(listGo[tempIndex], kChosen);
  game::Click();
}

void 分配武将::OnButtonSure() {
  const DataGoods* item = game::ItemAt(list, index);
  DataCha* general = game::GeneralAt(currentIndex);
  if (!item || !general) return;
  // The roster may have changed under an open choice: the rules decide again.
  if (auto refusal = roster::PairingRefusal(game::GameContent(), *item, *general)) return game::Refuse(*refusal);
  std::optional<roster::Target> target = roster::GeneralTarget(*item, *general);
  if (!target) return game::Refuse(roster::kCannotWearTip);
  const bool weapon = inventory::IsWeapon(*item);
  roster::SwapIntoSlot(*list, index, *target);
  // Has to follow the swap, because AttackTypeFor reads what the weapon slot holds now: a bow put
  // in place of a melee weapon turns "近战" into "远程".
  if (weapon) general->type攻击类型 = roster::AttackTypeFor(game::GameContent(), *general);
  game::Send(Notice::Unit(*general));
  初始化();
  Finish(*this, index);
}

// --- legions ---------------------------------------------------------------------------------

void 分配军团::RefreshUI() { ShowRows(listGo, game::Legions()); }

// Unlike the generals' panel, this accepts any row without checking the item; an unsuitable item
// is refused only on confirming.
void 分配军团::OnButtonChose(int tempIndex) {
  currentIndex = tempIndex;
  for (Button* row : listGo) Tint(row, Colors::White);
  if (tempIndex >= 0 && tempIndex < static_cast<int>(listGo.size())) Tint(listGo[tempIndex], kChosen);
  game::Click();
}

void 分配军团::OnButtonSure() {
  const DataGoods* item = game::ItemAt(list, index);
  DataCha* legion = game::LegionAt(currentIndex);
  if (!item || !legion) return;
  std::optional<roster::Target> target = roster::LegionTarget(game::GameContent(), *item, *legion);
  if (!target) return game::Refuse(roster::kCannotWearTip);
  roster::SwapIntoSlot(*list, index, *target);
  // No attack type is updated here, since LegionTarget has already turned ranged weapons away.
  game::Send(Notice::Unit(*legion));
  初始化();
  Finish(*this, index);
}
