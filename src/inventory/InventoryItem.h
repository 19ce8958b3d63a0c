// The item view inside a bag slot (the slot's child "ItemGoods"): picture, the kind a chest
// yields, and the count of a stackable item. Hidden while its entry is empty, and by the
// filter; a hidden view makes its slot ignore presses.
#pragma once

#include "platform/core/Component.h"
#include "state/Catalogue.h"
#include "state/Records.h"

class Image;
class Text;

class InventoryItem : public Component {
  LEGIONS_COMPONENT(InventoryItem)
 public:
  static constexpr const char* kUnknownSprite = kUnknownGoodsSprite;

  Image* imageIcon = nullptr;
  Text* textType = nullptr;
  Text* textAmount = nullptr;
  Image* imageLevel = nullptr;  // the grade mark of equipment
  int index = 0;
  ListRef<DataGoods> list;

  void SetData(int tempIndex, ListRef<DataGoods> tempList);
  void RefreshUI();
  void Reflect(Fields& f) override;
};
