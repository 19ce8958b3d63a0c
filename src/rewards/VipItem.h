// One row of the VIP panel: the level, the advertisement count it needs, its reward, the
// bonus text on every second level, and the claim button.
#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "rewards/RewardRules.h"
#include "state/Records.h"

class Text;
class Image;
class Button;

class VipItem : public Component {
  LEGIONS_COMPONENT(VipItem)
 public:
  static constexpr const char* kAttributeText = "精铸时S级品质几率+1  S级宝箱开出S级装备几率+1";

  Text* textVip = nullptr;
  Text* textCount = nullptr;
  Text* textEquip = nullptr;
  Text* textAttribute = nullptr;
  Image* imageBg = nullptr;  // takes GameManager.colorVip once claimed
  Button* bt领取 = nullptr;
  Text* text领取 = nullptr;  // the claim button's label
  Node* dot领取 = nullptr;   // the red dot on the claim button
  int index = 0;
  ListRef<DataVip> listVip;

  void OnCreate() override;
  void SetData(int tempIndex);
  void RefreshUI();
  void RefreshVipTestColor();
  // Draws the row as not reached, claimable or claimed: background, claim button and dot.
  void RefreshState();
  void OnFrame(float dt) override;
  void OnButton领取();
  void Equip总逻辑();
  void Skill总逻辑();
  void Reflect(Fields& f) override;

 private:
  DataVip* Row() const;
  bool IsSkill() const;
  bool granted_ = false;  // whether the last grant reached the bag
  std::optional<VipRowState> shown_;
};
