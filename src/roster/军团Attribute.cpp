#include "roster/军团Attribute.h"

#include "roster/AttributeRules.h"
#include "roster/RosterContext.h"

void 军团Attribute::SetData(int tempIndex) {
  index军团 = tempIndex;
  if (roster::Empty(roster::Legions())) return;
  UpdateAttributeAll();
}

void 军团Attribute::UpdateAttributeAll() {
  DataCha* l = roster::LegionAt(index军团);
  if (!l) return;
  ComputeLegionTotals(*l);
  RefreshUI();
}

void 军团Attribute::RefreshUI() {
  DataCha* l = roster::LegionAt(index军团);
  if (!l) return;
  EnsureTotals(*l);
  roster::SetText(textLevel, LevelText(l->level));
  const auto& names = DataManager::Instance->listAttributeType;
  for (std::size_t k = 0; k < listTextAttribute.size() && k < l->listAttribute->size(); ++k)
    roster::SetText(listTextAttribute[k], AttributeText(names, *(*l->listAttribute)[k]));
  roster::SetText(text攻速, AttackSpeedText(l->attackSpeed));
  roster::SetText(text攻距, AttackDistanceText(l->attackDistance));
}

void 军团Attribute::Reflect(Fields& f) {
  f("textLevel", textLevel)("listTextAttribute", listTextAttribute)("text攻速", text攻速)("text攻距", text攻距)(
      "index军团", index军团);
}
