// The equipment card of the item details: name, level, grade and quality marks, the main
// value, the weapon's speed, range and special, and one row per extra-attribute place.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "state/Records.h"

class Text;
class Image;
class Node;

class EquipInfo : public Component {
  LEGIONS_COMPONENT(EquipInfo)
 public:
  Text* textName = nullptr;
  Text* textLevel = nullptr;
  Text* textAttributeType = nullptr;
  Text* textAttribute = nullptr;
  Text* text攻击速度 = nullptr;
  Text* text攻击距离 = nullptr;
  Text* text特殊 = nullptr;
  Text* text售价 = nullptr;
  Image* image品阶 = nullptr;
  Image* image品质 = nullptr;
  std::vector<Node*> listGo附加;  // one row per place, each with "Text" and "Icon"
  int index = 0;
  ListRef<DataGoods> list;

  void SetData(int tempIndex, ListRef<DataGoods> tempList);
  // Recomputes the item's main value, stores it in the record and shows it.
  void UpdateAttribute();
  void Refresh附加属性();
  void Reflect(Fields& f) override;
};
