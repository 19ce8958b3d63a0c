// The item details panel, one for the whole game: the equipment card, the skill card or the
// split panel of a stack, and the actions that fit where the item was opened from ("Inventory",
// "队伍" a general, "军团" a legion). It works on the item by reference: entry index of list.
//
// Callers show the panel (Open does both). Destroying or selling an A- or S-grade item, or a
// whole stack, asks for confirmation first.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "state/Records.h"

class Button;
class Node;
class Text;
class EquipInfo;
class SkillInfo;
class QiangHua;
class JingZhu;
class 附魔;
class 分离;
class 分配武将;
class 分配军团;

class GoodsCtl : public Component {
  LEGIONS_COMPONENT(GoodsCtl)
 public:
  分离* panel分离 = nullptr;
  Node* panelInfo = nullptr;
  EquipInfo* panelEquipInfo = nullptr;
  Node* panelEquip附加 = nullptr;
  SkillInfo* panelSkillInfo = nullptr;
  QiangHua* panel强化 = nullptr;
  JingZhu* panel精铸 = nullptr;
  附魔* panel附魔 = nullptr;
  分配武将* panel分配武将 = nullptr;
  分配军团* panel分配军团 = nullptr;
  Button* bt强化 = nullptr;
  Button* bt精铸 = nullptr;
  Button* bt附魔 = nullptr;
  Button* bt分配 = nullptr;
  Button* bt脱下 = nullptr;
  Button* bt出售 = nullptr;
  Button* btClose = nullptr;
  // The confirmation asked before an item that matters is destroyed.
  Node* panel确认 = nullptr;
  Text* text确认 = nullptr;
  Button* bt确认 = nullptr;
  Button* bt取消 = nullptr;
  int index = 0;
  ListRef<DataGoods> list;
  std::string type从哪点击的;

  void OnCreate() override;
  // Shows the panel and binds it to the item.
  void Open(ListRef<DataGoods> tempList, int tempIndex, const std::string& from);
  void SetData(int tempIndex, ListRef<DataGoods> tempList, const std::string& from);
  void RefreshUI(bool 强化, bool 精铸, bool 附魔, bool 武将, bool 军团);

  void OnButton强化();
  void OnButton精铸();
  void OnButton附魔();
  void OnButton分配();
  void OnButton脱下();
  void OnButton出售();
  void OnButtonClose();

  // Asks "text" with 确定 / 取消; confirmed runs action.
  void Confirm(const std::string& text, std::function<void()> action);
  // Hides the panel, its sub-panels and the confirmation.
  void Close();

  // After an enhance, refine or enchant: the wearer's totals, the piece made unique, the
  // bag slot and the wearer's equipment view redrawn.
  void 物品改变后();
  // Recomputes the wearer the panel was opened from and redraws its equipment view.
  void RefreshWearer();

  DataGoods* Item() const;
  bool FromBag() const;

  void Reflect(Fields& f) override;

 private:
  void 根据传递进来的物品进行相关的页界展示();
  void RedrawBagSlot() const;
  std::function<void()> pendingConfirm_;
};

// Whether destroying this record should be confirmed first: grade A or S, or more than one.
bool DestroyNeedsConfirmation(const DataGoods& g);
