// The shown legion's nine equipment slots. Pressing an occupied slot opens the item's
// details; an empty slot does nothing.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "roster/EquipSlots.h"

class 军团EquipSkill : public Component {
  LEGIONS_COMPONENT(军团EquipSkill)
 public:
  std::vector<Button*> listGoEquip;  // position = slot index
  int index军团 = 0;
  OpenItemHook onOpenItem;

  void OnCreate() override;
  // Starts hearing the changes it shows (state/Notices.h). Called by the page builder, since a
  // panel on a hidden page is not created until the page is first shown.
  void ListenForChanges();

  void SetData(int tempIndex);
  void RefreshUI();
  void OnButtonEquip(int tempIndex);
  void Reflect(Fields& f) override;
};
