// The general's attribute panel, and the one place that recomputes a general's totals.
// To recompute a general that is not on screen, point it at that general's index.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class TeamAttribute : public Component {
  LEGIONS_COMPONENT(TeamAttribute)
 public:
  Text* textLevel = nullptr;
  std::vector<Text*> listTextAttribute;  // at most nine, in attribute order
  Text* text攻速 = nullptr;
  Text* text攻距 = nullptr;
  Text* text特殊 = nullptr;
  int indexTeam = 0;

  // Points the panel at a general and recomputes it; with no generals it does nothing.
  void SetData(int tempIndex);
  // Recomputes the general at indexTeam, stores the totals in its record, redraws.
  void UpdateAttributeAll();
  void RefreshUI();
  // Starts hearing of every unit of its roster that changes, and recomputes it (state/Notices.h). Called by the page builder, since a
  // panel on a hidden page is not created until the page is first shown.
  void ListenForChanges();
  void Reflect(Fields& f) override;
};
