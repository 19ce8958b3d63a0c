/*
 * Recomputes the totals of a legion and writes them to the panel. SetData does so for the index it
 * is given, a unit notice for the legion that changed.
 */
#include "roster/军团Attribute.h"

#include "platform/ui/Layout.h"
#include "roster/AttributeRules.h"
#include "state/Game.h"

void 军团Attribute::ListenForChanges() {
  game::Listen(Change::Unit, *this, [this](const Notice& n) {
    const ListRef<DataCha> legions = game::Legions();
    if (!legions || !n.unit) return;
    for (const auto& l : *legions) {
      if (l.get() != n.unit) continue;
      // Recomputes the changed legion even if it is not the one shown; RefreshUI then redraws the
      // one at index军团.
      ComputeLegionTotals(*l);
      RefreshUI();
      return;
    }
  });
}

void 军团Attribute::SetData(int tempIndex) {
  index军团 = tempIndex;
  if (game::Empty(game::Legions())) return;
  UpdateAttributeAll();
}

void 军团Attribute::UpdateAttributeAll() {
  DataCha* l = game::LegionAt(index军团);
  if (!l) return;
  ComputeLegionTotals(*l);
  RefreshUI();
}

void 军团Attribute::RefreshUI() {
  DataCha* l = game::LegionAt(index军团);
  if (!l) return;
  // Comes before the loop below, which reads through listAttribute without testing it.
  EnsureTotals(*l);
  ui::SetText(textLevel, LevelText(l->level));
  const auto& names = game::AttributeNames();
  for (std::size_t k = 0; k < listTextAttribute.size() && k < l->listAttribute->size(); ++k)
    ui::SetText(listTextAttribute[k], AttributeText(names, *(*l->listAttribute)[k]));
  ui::SetText(text攻速, AttackSpeedText(l->attackSpeed));
  ui::SetText(text攻距, AttackDistanceText(l->attackDistance));
}

void 军团Attribute::Reflect(Fields& f) {
  f("textLevel", textLevel)("listTextAttribute", listTextAttribute)("text攻速", text攻速)("text攻距", text攻距)(
      "index军团", index军团);
}
