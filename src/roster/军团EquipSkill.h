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
  void SetData(int tempIndex);
  void RefreshUI();
  void OnButtonEquip(int tempIndex);
  void Reflect(Fields& f) override;
};
