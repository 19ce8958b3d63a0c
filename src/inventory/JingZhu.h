// Refine: a new quality for silver (up to A) or gems (up to S, better with the VIP level);
// the better of the old and the drawn quality stays.
#pragma once

#include "platform/core/Component.h"
#include "state/Records.h"

class Text;
class Button;
class GoodsCtl;

class JingZhu : public Component {
  LEGIONS_COMPONENT(JingZhu)
 public:
  GoodsCtl* details = nullptr;  // the item details panel it sits in (set by the builder)
  Text* textMoney = nullptr;
  Text* textGem = nullptr;
  Text* text几率 = nullptr;  // the chances of both refines, from the tables the draws use
  Button* btMoney = nullptr;
  Button* btGem = nullptr;
  int index = 0;
  ListRef<DataGoods> list;
  int upgradeMoney = 0;
  int upgradeGem = 0;

  void OnCreate() override;
  void Update资源();
  void OnButtonMoney();
  void OnButtonGem();
  void 精铸完后的逻辑();
  void Reflect(Fields& f) override;

 private:
  void Apply(int candidate);
};
