// The choice of a general for a bag item, with the pairing rules: a bow never goes with a
// shield or with a damaging skill. Confirming swaps the item with the general's slot.
#pragma once

#include "roster/AssignPanel.h"

class 分配武将 : public AssignPanel {
  LEGIONS_COMPONENT(分配武将)
 public:
  void RefreshUI() override;
  void OnButtonChose(int tempIndex) override;
  void OnButtonSure() override;
};
