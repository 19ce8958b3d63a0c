#include "battle/ChaChangeEquip.h"

#include "platform/core/Node.h"
#include "battle/BattleContext.h"

namespace {
void Show(Node* n, bool on) {
  if (n && n->activeSelf() != on) n->SetActive(on);
}
}  // namespace

void ChaChangeEquip::SetData(int tempIndex) {
  indexTeam = tempIndex;
  const BattleContext* battle = BattleOf(world());
  listTeam = battle ? battle->records.listTeam : nullptr;
  Update主手();
  Update副手();
}

void ChaChangeEquip::UpdateEquip外观() {
  Update主手();
  Update副手();
}

const DataGoods* ChaChangeEquip::Slot(int slot) const {
  if (!listTeam || indexTeam < 0 || indexTeam >= static_cast<int>(listTeam->size())) return nullptr;
  const DataCha* g = (*listTeam)[indexTeam].get();
  if (!g || !g->listEquip || slot >= static_cast<int>(g->listEquip->size())) return nullptr;
  return (*g->listEquip)[slot].get();
}

void ChaChangeEquip::Update主手() {
  const DataGoods* w = Slot(1);
  if (!w) return Refresh主手(true, false, false, false, false, false);
  const std::string kind = w->type种类.value_or("");
  if (kind == "剑") Refresh主手(false, true, false, false, false, false);
  else if (kind == "刀") Refresh主手(false, false, true, false, false, false);
  else if (kind == "斧") Refresh主手(false, false, false, true, false, false);
  else if (kind == "枪") Refresh主手(false, false, false, false, true, false);
  else if (kind == "弓") Refresh主手(false, false, false, false, false, true);
}

void ChaChangeEquip::Update副手() {
  const DataGoods* w = Slot(1);
  if (Slot(8)) Refresh副手(false, true, false);
  else if (w && w->type种类 == "弓") Refresh副手(false, false, true);
  else Refresh副手(true, false, false);
}

void ChaChangeEquip::Refresh主手(bool 树枝, bool 剑, bool 刀, bool 斧, bool 枪, bool 箭) {
  Show(go树枝, 树枝);
  Show(go主手剑, 剑);
  Show(go主手刀, 刀);
  Show(go主手斧, 斧);
  Show(go主手枪, 枪);
  Show(go箭, 箭);
}

void ChaChangeEquip::Refresh副手(bool 木盾, bool 终极盾, bool 弓箭) {
  Show(go木盾, 木盾);
  Show(go终极盾, 终极盾);
  Show(go弓箭, 弓箭);
}

void ChaChangeEquip::Reflect(Fields& f) {
  f("go树枝", go树枝)("go主手剑", go主手剑)("go主手刀", go主手刀)("go主手斧", go主手斧)("go主手枪", go主手枪)(
      "go箭", go箭)("go木盾", go木盾)("go终极盾", go终极盾)("go弓箭", go弓箭)("indexTeam", indexTeam);
}
