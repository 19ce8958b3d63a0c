// Enhance: one level more for silver, never above the team level, up to level 100.
#pragma once

#include "platform/core/Component.h"
#include "state/Records.h"

class Text;
class Button;
class GoodsCtl;

class QiangHua : public Component {
  LEGIONS_COMPONENT(QiangHua)
 public:
  GoodsCtl* details = nullptr;  // the item details panel it sits in (set by the builder)
  Text* textMoney = nullptr;
  Button* btMoney = nullptr;
  int index = 0;
  ListRef<DataGoods> list;
  int upgradeMoney = 0;

  void OnCreate() override;
  void UpdateMoney();
  void OnButtonMoney();
  void Reflect(Fields& f) override;
};
