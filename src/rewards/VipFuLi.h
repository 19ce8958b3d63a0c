// The gift panel beside the VIP panel: a gift-code input with its confirm button, and a
// button that copies the players' chat group number.
//
// The code table comes from the configuration; a code's position says what it pays (50
// gems, 100 gems, the reviewer package, 1000 gems, no more videos). Each code pays once per
// device: a redeemed code is a preference key of its own name.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"

class Button;
class InputField;
class VipCtl;

class VipFuLi : public Component {
  LEGIONS_COMPONENT(VipFuLi)
 public:
  // Positions in list礼包.
  enum : int { k50宝石 = 0, k100宝石 = 1, k超级权限 = 2, k1000宝石 = 3, k免广告 = 4, kCodes = 5 };

  VipCtl* vipCtl = nullptr;
  Button* bt复制 = nullptr;
  InputField* input礼包 = nullptr;
  Button* btSure = nullptr;
  std::vector<std::string> list礼包;  // filled from codes when first created
  std::vector<std::string> codes;     // configuration, in position order
  std::string chatGroup;              // configuration: the number OnButton复制 copies

  void OnCreate() override;
  void OnButton复制();
  void OnButtonSure();
  void Reflect(Fields& f) override;

 private:
  // Whether it paid; nothing is paid without a player record.
  bool Pay(int position);
  bool Pay超级权限();
};
