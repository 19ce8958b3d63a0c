// One slot of the bag grid: its background and its item view, and the press that opens a
// chest or the item's details.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "state/Records.h"

class Button;
class Image;
class InventoryItem;
class InventoryManager;

class InventorySlot : public Component {
  LEGIONS_COMPONENT(InventorySlot)
 public:
  Button* button = nullptr;
  Image* imageBg = nullptr;
  InventoryItem* item = nullptr;  // the child "ItemGoods"
  int index = 0;
  ListRef<DataGoods> list;
  // The bag page's manager that built this (its grid, filter and chest overlays).
  InventoryManager* manager = nullptr;
  int result品阶 = 0;  // grade of this slot's last opening (4 for a skill book)

  void OnCreate() override;
  void SetData(int tempIndex, ListRef<DataGoods> tempList);
  void RefreshSlotUI(const std::string& tempSprite);
  void RefreshItemUI();

  void OnButtonClick();
  // Opens one chest, plays its effect for 1.2 s. Refused (nothing used up, false) when the
  // result finds no room.
  bool ChestOpen逻辑();
  // Opens every chest of the stack at once and shows what came out; stops at a full bag.
  bool ChestOpenAll逻辑();
  // Grants one chest's result; false when it was refused. Sets result品阶 and, on success,
  // the name of what came out.
  bool 获得技能还是装备(std::string* gotName = nullptr);
  bool Skill总逻辑(std::string* gotName);
  bool Equip总逻辑(std::string* gotName);
  int GetEquip品阶(int 品阶);

  void Reflect(Fields& f) override;

 private:
  DataGoods* Entry() const;
  // Gives one chest's result: the last chest of a stack frees its entry for it. Uses the
  // chest up only when the result was stored.
  bool GiveForChest(const Ref<DataGoods>& result);
  Routine Effect(int grade, std::string won);
};
