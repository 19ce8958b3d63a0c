/*
 * Shows the equipment and skill items of one general and passes a clicked item on to onOpenItem.
 * SetData chooses the general, and both the drawing and the click handlers look it up again
 * through indexTeam, so no record pointer is held between calls.
 */
#include "roster/TeamEquipSkill.h"

#include "state/Game.h"

void TeamEquipSkill::OnCreate() {
  for (int i = 0; i < static_cast<int>(listGoEquip.size()); ++i)
    if (listGoEquip[i]) listGoEquip[i]->AddListener([this, i] { OnButtonEquip(i); });
  for (int i = 0; i < static_cast<int>(listGoSkill.size()); ++i)
    if (listGoSkill[i]) listGoSkill[i]->AddListener([this, i] { OnButtonSkill(i); });
}

void TeamEquipSkill::ListenForChanges() {
  // Redraws on any unit's notice, without checking which unit changed.
  game::Listen(Change::Unit, *this, [this](const Notice&) { RefreshUI(); });
}

void TeamEquipSkill::SetData(int tempIndex) {
  indexTeam = tempIndex;
  if (game::Empty(game::Generals())) return;
  RefreshUI();
}

void TeamEquipSkill::RefreshUI() {
  DataCha* g = game::GeneralAt(indexTeam);
  if (!g) return;
  for (int i = 0; i < static_cast<int>(listGoEquip.size()); ++i) ShowSlot(listGoEquip[i], ItemAt(g->listEquip, i));
  for (int i = 0; i < static_cast<int>(listGoSkill.size()); ++i) ShowSlot(listGoSkill[i], ItemAt(g->listSkill, i));
}

void TeamEquipSkill::OnButtonEquip(int tempIndex) {
  DataCha* g = game::GeneralAt(indexTeam);
  // A click on an empty slot does nothing and makes no sound.
  if (!g || !ItemAt(g->listEquip, tempIndex)) return;
  if (onOpenItem) onOpenItem(g->listEquip, tempIndex, "队伍");
  game::Click();
}

void TeamEquipSkill::OnButtonSkill(int tempIndex) {
  DataCha* g = game::GeneralAt(indexTeam);
  if (!g || !ItemAt(g->listSkill, tempIndex)) return;
  if (onOpenItem) onOpenItem(g->listSkill, tempIndex, "队伍");
  game::Click();
}

void TeamEquipSkill::Reflect(Fields& f) {
  f("listGoEquip", listGoEquip)("listGoSkill", listGoSkill)("indexTeam", indexTeam);
}
