// The choice of a legion for a bag item (never a bow or a skill). Confirming swaps the item
// with the legion's slot.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "state/Records.h"

class Button;

class 分配军团 : public Component {
  LEGIONS_COMPONENT(分配军团)
 public:
  std::vector<Button*> listGo;  // one row per legion, each with a child "Text"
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
