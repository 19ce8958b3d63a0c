// Level-up of the shown legion, for silver, up to the team level.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class 军团Attribute;

class 军团Upgrade : public Component {
  LEGIONS_COMPONENT(军团Upgrade)
 public:
  Text* textMoney = nullptr;
  Button* btMoney = nullptr;
  int index军团 = 0;
  int upgradeMoney = 0;

  军团Attribute* attribute军团 = nullptr;  // recomputes the legion after a level-up

  void OnCreate() override;
  void SetData(int tempIndex);
  void RefreshUI();
  void UpdateMoney();
  void OnButtonMoney();
  void Reflect(Fields& f) override;
};
