// The split panel of a stack: one piece off the stack, or the whole stack destroyed.
#pragma once

#include "platform/core/Component.h"
#include "state/Records.h"

class Text;
class Button;
class GoodsCtl;

class 分离 : public Component {
  LEGIONS_COMPONENT(分离)
 public:
  GoodsCtl* details = nullptr;  // the item details panel it sits in (set by the builder)
  Text* textName = nullptr;
  Text* textStats = nullptr;  // what each piece of the stack is
  Button* bt分离 = nullptr;
  Button* bt销毁 = nullptr;
  int index = 0;
  ListRef<DataGoods> list;

  void OnCreate() override;
  void SetData(int tempIndex, ListRef<DataGoods> tempList);
  void OnButton分离();
  void OnButton销毁();
  void Reflect(Fields& f) override;
};
