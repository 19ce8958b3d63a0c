// The VIP panel: one row per VIP level, and the level check after every paid video.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"

class Node;
class VipItem;

class VipCtl : public Component {
  LEGIONS_COMPONENT(VipCtl)
 public:
  static constexpr int kMaxVip = 20;

  std::string itemVip = "itemVip";  // the row template
  Node* tfVip = nullptr;            // where the rows are spawned
  std::vector<VipItem*> listGo;     // the row views, in row order

  void OnCreate() override;
  void OnShow() override;
  // Raises the VIP level by one when the advertisement count has reached the next row.
  void VipCheck();
  // Redraws every row (counts, colours, claimed backgrounds).
  void RefreshRows();
  void Reflect(Fields& f) override;
};
