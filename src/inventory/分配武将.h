// The choice of a general for a bag item, with the pairing rules: a bow never goes with a
// shield or with a damaging skill. Confirming swaps the item with the general's slot.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "state/Records.h"

class Button;

class 分配武将 : public Component {
  LEGIONS_COMPONENT(分配武将)
 public:
  std::vector<Button*> listGo;  // one row per general, each with a child "Text"
  Button* btSure = nullptr;
  int currentIndex = -1;
  int index = 0;
  ListRef<DataGoods> list;

  void OnCreate() override;
  void OnFrame(float dt) override;
  void OnHide() override;
  void SetData(int tempIndex, ListRef<DataGoods> tempList);
  void RefreshUI();
  void 初始化();
  void OnButtonChose(int tempIndex);
  void OnButtonSure();
  void Reflect(Fields& f) override;
};
