// The weapon looks of a general: the main-hand and off-hand models that match the weapon
// (slot 1) and the shield (slot 8) it wears. Chosen once, when the general is spawned.
//
// The nine models are nodes with a Visual "hand:<name>" under the unit's hand nodes:
// 树枝 剑 刀 斧 枪 箭 in the main hand, 木盾 终极盾 弓箭 in the off hand.
#pragma once

#include "platform/core/Component.h"
#include "state/Records.h"

class ChaChangeEquip : public Component {
  LEGIONS_COMPONENT(ChaChangeEquip)
 public:
  Node* go树枝 = nullptr;
  Node* go主手剑 = nullptr;
  Node* go主手刀 = nullptr;
  Node* go主手斧 = nullptr;
  Node* go主手枪 = nullptr;
  Node* go箭 = nullptr;
  Node* go木盾 = nullptr;
  Node* go终极盾 = nullptr;
  Node* go弓箭 = nullptr;
  int indexTeam = 0;
  ListRef<DataCha> listTeam;

  void SetData(int tempIndex);
  void UpdateEquip外观();
  void Update主手();
  void Update副手();
  void Refresh主手(bool 树枝, bool 剑, bool 刀, bool 斧, bool 枪, bool 箭);
  void Refresh副手(bool 木盾, bool 终极盾, bool 弓箭);
  void Reflect(Fields& f) override;

 private:
  const DataGoods* Slot(int slot) const;
};
