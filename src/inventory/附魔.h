// Enchant: every extra attribute replaced by one to grade + 1 new ones, for silver.
#pragma once

#include "platform/core/Component.h"
#include "state/Records.h"

class Text;
class Button;
class GoodsCtl;

class 附魔 : public Component {
  LEGIONS_COMPONENT(附魔)
 public:
  GoodsCtl* details = nullptr;  // the item details panel it sits in (set by the builder)
  Text* textMoney = nullptr;
  Button* btMoney = nullptr;
  int index = 0;
  ListRef<DataGoods> list;
  int upgradeMoney = 0;

  void OnCreate() override;
  void Update资源();
  void OnButtonMoney();
  void Reflect(Fields& f) override;
};
