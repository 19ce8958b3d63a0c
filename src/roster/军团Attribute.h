// The legion's attribute panel, and the one place that recomputes a legion's totals.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class 军团Attribute : public Component {
  LEGIONS_COMPONENT(军团Attribute)
 public:
  Text* textLevel = nullptr;
  std::vector<Text*> listTextAttribute;  // at most nine, in attribute order
  Text* text攻速 = nullptr;
  Text* text攻距 = nullptr;
  int index军团 = 0;

  void SetData(int tempIndex);
  void UpdateAttributeAll();
  void RefreshUI();
  // Starts hearing of every unit of its roster that changes, and recomputes it (state/Notices.h). Called by the page builder, since a
  // panel on a hidden page is not created until the page is first shown.
  void ListenForChanges();
  void Reflect(Fields& f) override;
};
