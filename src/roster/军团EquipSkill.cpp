/*
 * Draws the equipment of the legion at index军团 and passes a press on an occupied slot to
 * onOpenItem, with the list and slot position.
 */
#include "roster/军团EquipSkill.h"

#include "state/Game.h"

void 军团EquipSkill::OnCreate() {
  for (int i = 0; i < static_cast<int>(listGoEquip.size()); ++i)
    if (listGoEquip[i]) listGoEquip[i]->AddListener([this, i] { OnButtonEquip(i); });
}

void 军团EquipSkill::ListenForChanges() {
  // Redraws on every unit notice without checking which unit changed; RefreshUI reads the current
  // record anyway.
  game::Listen(Change::Unit, *this, [this](const Notice&) { RefreshUI(); });
}

void 军团EquipSkill::SetData(int tempIndex) {
  index军团 = tempIndex;
  if (game::Empty(game::Legions())) return;
  RefreshUI();
}

void 军团EquipSkill::RefreshUI() {
  DataCha* l = game::LegionAt(index军团);
  if (!l) return;
  // Covers every slot, not just the filled ones, since the legion shown before may have had items
  // there.
  for (int i = 0; i < static_cast<int>(listGoEquip.size()); ++i) ShowSlot(listGoEquip[i], ItemAt(l->listEquip, i));
}

void 军团EquipSkill::OnButtonEquip(int tempIndex) {
  DataCha* l = game::LegionAt(index军团);
  if (!l || !ItemAt(l->listEquip, tempIndex)) return;
  if (onOpenItem) onOpenItem(l->listEquip, tempIndex, "军团");
  game::Click();
}

void 军团EquipSkill::Reflect(Fields& f) { f("listGoEquip", listGoEquip)("index军团", index军团); }
