// The choice of a legion for a bag item (never a bow or a skill). Confirming swaps the item
// with the legion's slot.
#pragma once

#include "roster/AssignPanel.h"

class 分配军团 : public AssignPanel {
  LEGIONS_COMPONENT(分配军团)
 public:
  void RefreshUI() override;
  void OnButtonChose(int tempIndex) override;
  void OnButtonSure() override;
};
