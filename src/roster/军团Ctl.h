// The legion page: paging through recruited legions, level-up, grade-up and equipment.
#pragma once

#include <string>

#include "platform/core/Component.h"

class 军团Ctl : public Component {
  LEGIONS_COMPONENT(军团Ctl)
 public:
  // Recomputes and stores the totals of every legion; called once all components exist.
  void Init所有数据();
  void Refresh添加Panel(const std::string& type, int index);
  void Hide();
};
