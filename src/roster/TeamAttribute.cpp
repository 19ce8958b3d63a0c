/*
 * Recomputes a general's totals and writes them to the panel's texts. SetData picks the general,
 * UpdateAttributeAll computes its totals, and RefreshUI only draws what the record holds. A unit
 * notice takes its own path, since the changed general need not be the one shown.
 */
#include "roster/TeamAttribute.h"

#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "roster/AttributeRules.h"
#include "state/Game.h"

void TeamAttribute::ListenForChanges() {
  game::Listen(Change::Unit, *this, [this](const Notice& n) {
    const ListRef<DataCha> generals = game::Generals();
    if (!generals || !n.unit) return;
    for (const auto& g : *generals) {
      // Compared by address, so a notice about a unit outside this list ends the loop with nothing
      // recomputed or redrawn.
      if (g.get() != n.unit) continue;
      if (const Content* content = world().Service<Content>()) ComputeGeneralTotals(*content, *g);
      RefreshUI();
      return;
    }
  });
}

void TeamAttribute::SetData(int tempIndex) {
  indexTeam = tempIndex;
  if (game::Empty(game::Generals())) return;
  UpdateAttributeAll();
}

void TeamAttribute::UpdateAttributeAll() {
  DataCha* g = game::GeneralAt(indexTeam);
  if (!g) return;
  if (const Content* content = world().Service<Content>()) ComputeGeneralTotals(*content, *g);
  RefreshUI();
}

void TeamAttribute::RefreshUI() {
  DataCha* g = game::GeneralAt(indexTeam);
  if (!g) return;
  // The loop below dereferences the totals list, so this has to come first.
  EnsureTotals(*g);
  ui::SetText(textLevel, LevelText(g->level));
  const auto& names = game::AttributeNames();
  for (std::size_t k = 0; k < listTextAttribute.size() && k < g->listAttribute->size(); ++k)
    ui::SetText(listTextAttribute[k], AttributeText(names, *(*g->listAttribute)[k]));
  const DataGoods* weapon = WornWeapon(*g);
  // An empty hand shows the unarmed figures, whatever a stale record holds.
  const Content* content = world().Service<Content>();
  // Without content there are no unarmed figures to show, so the record's own are used.
  const bool unarmed = !weapon && content;
  ui::SetText(text攻速, AttackSpeedText(unarmed ? content->general.unarmedAttackSpeed : g->attackSpeed));
  ui::SetText(text攻距, AttackDistanceText(unarmed ? content->general.unarmedAttackDistance : g->attackDistance));
  ui::SetText(text特殊, SpecialText(weapon));
}

void TeamAttribute::Reflect(Fields& f) {
  f("textLevel", textLevel)("listTextAttribute", listTextAttribute)("text攻速", text攻速)("text攻距", text攻距)(
      "text特殊", text特殊)("indexTeam", indexTeam);
}
