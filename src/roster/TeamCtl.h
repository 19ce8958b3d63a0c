// The general page: paging through recruited generals, their totals, level-up, points,
// equipment and the legion they lead.
#pragma once

#include <string>

#include "platform/core/Component.h"

class TeamCtl : public Component {
  LEGIONS_COMPONENT(TeamCtl)
 public:
  // Recomputes and stores the totals of every general; called once all components exist.
  void Init所有数据();
  // Shows the page in the mode the caller asks for ("队伍" = the tab; others later).
  void Refresh添加Panel(const std::string& type, int index);
  void Hide();
};
