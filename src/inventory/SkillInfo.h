// The skill card of the item details: the skill's name and description.
#pragma once

#include "platform/core/Component.h"
#include "state/Records.h"

class Text;

class SkillInfo : public Component {
  LEGIONS_COMPONENT(SkillInfo)
 public:
  Text* textName = nullptr;
  Text* text描述 = nullptr;
  int index = 0;
  ListRef<DataGoods> list;

  void RefreshUI();
  void Reflect(Fields& f) override;
};
