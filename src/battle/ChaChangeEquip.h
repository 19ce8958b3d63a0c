// The weapon looks of a general: the main-hand and off-hand models that match the weapon
// (slot 1) and the shield (slot 8) it wears. Chosen once, when the general is spawned.
//
// What each hand holds is the content's: every [[hands]] entry is a node of that name with
// its model under the unit's main-hand node (kMainHand) or off-hand node (kOffHand), and an
// equipment kind names the entries its wearer holds. The nine go* fields point at the
// nodes of the shipped models for the driver and the Refresh calls; a model added in the
// content has its node and no field.
#pragma once

#include "platform/core/Component.h"
#include "state/Records.h"

class Content;
struct HandKind;

class ChaChangeEquip : public Component {
  LEGIONS_COMPONENT(ChaChangeEquip)
 public:
  static constexpr const char* kMainHand = "HandR";
  static constexpr const char* kOffHand = "HandL";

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

  // Points the go* fields at the hand nodes of their names (null where there is none).
  void FindHands();
  void SetData(int tempIndex);
  void UpdateEquip外观();
  void Update主手();
  void Update副手();
  void Refresh主手(bool 树枝, bool 剑, bool 刀, bool 斧, bool 枪, bool 箭);
  void Refresh副手(bool 木盾, bool 终极盾, bool 弓箭);
  void Reflect(Fields& f) override;

 private:
  const DataGoods* Slot(int slot) const;
  const Content* ContentOf() const;
  // Shows the one model of that hand and hides the others.
  void Hold(const HandKind& held);
};
