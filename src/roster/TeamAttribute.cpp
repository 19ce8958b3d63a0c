#include "roster/TeamAttribute.h"

#include "roster/AttributeRules.h"
#include "roster/RosterContext.h"

void TeamAttribute::SetData(int tempIndex) {
  indexTeam = tempIndex;
  if (roster::Empty(roster::Generals())) return;
  UpdateAttributeAll();
}

void TeamAttribute::UpdateAttributeAll() {
  DataCha* g = roster::GeneralAt(indexTeam);
  if (!g) return;
  ComputeGeneralTotals(*g);
  RefreshUI();
}

void TeamAttribute::RefreshUI() {
  DataCha* g = roster::GeneralAt(indexTeam);
  if (!g) return;
  EnsureTotals(*g);
  roster::SetText(textLevel, LevelText(g->level));
  const auto& names = DataManager::Instance->listAttributeType;
  for (std::size_t k = 0; k < listTextAttribute.size() && k < g->listAttribute->size(); ++k)
    roster::SetText(listTextAttribute[k], AttributeText(names, *(*g->listAttribute)[k]));
  const DataGoods* weapon = WornWeapon(*g);
  roster::SetText(text攻速, AttackSpeedText(weapon ? g->attackSpeed : kUnarmedAttackSpeed));
  roster::SetText(text攻距, AttackDistanceText(weapon ? g->attackDistance : kUnarmedAttackDistance));
  roster::SetText(text特殊, SpecialText(weapon));
}

void TeamAttribute::Reflect(Fields& f) {
  f("textLevel", textLevel)("listTextAttribute", listTextAttribute)("text攻速", text攻速)("text攻距", text攻距)(
      "text特殊", text特殊)("indexTeam", indexTeam);
}
