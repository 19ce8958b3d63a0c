// The shown legion's grade: its mark, its current growth and the grade-up for silver or
// gems. The buttons are offered up to grade 3; grade 4 is the top.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class 军团Attribute;

class 军团品阶 : public Component {
  LEGIONS_COMPONENT(军团品阶)
 public:
  Image* image品阶 = nullptr;
  Text* textBaseHP = nullptr;
  Text* textBaseAT = nullptr;
  Text* textBaseDF = nullptr;
  Text* textMoney = nullptr;
  Text* textGem = nullptr;
  Button* btMoney = nullptr;
  Button* btGem = nullptr;
  int index军团 = 0;
  int upgradeMoney = 0;
  int upgradeGem = 0;

  军团Attribute* attribute军团 = nullptr;  // recomputes the legion after a grade-up

  void OnCreate() override;
  void OnFrame(float dt) override;
  void SetData(int tempIndex);
  void RefreshUI();
  void Update资源();
  void OnButtonMoney();
  void OnButtonGem();
  void 进阶成功后逻辑();
  void Reflect(Fields& f) override;

 private:
  void RefreshButtons();
};
