// What the two assignment panels of the item details share: one row per unit of a roster, a
// chosen row, and a confirm button shown only while a row is chosen. The panels differ in
// which roster they list and in what choosing and confirming check and do.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "state/Records.h"

class Button;

class AssignPanel : public Component {
 public:
  std::vector<Button*> listGo;  // one row per unit, each with a child "Text"
  Button* btSure = nullptr;
  int currentIndex = -1;
  int index = 0;
  ListRef<DataGoods> list;
  // After a confirmed choice: the item details panel it sits in closes (set by the builder).
  std::function<void()> onDone;

  void OnCreate() override;
  void OnFrame(float dt) override;
  void OnHide() override;
  void SetData(int tempIndex, ListRef<DataGoods> tempList);
  virtual void RefreshUI() = 0;
  void 初始化();
  virtual void OnButtonChose(int tempIndex) = 0;
  virtual void OnButtonSure() = 0;
  void Reflect(Fields& f) override;
};
