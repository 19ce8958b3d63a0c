// Level-up and point distribution of the shown general. Points handed out here stay
// pending, and can be taken back, until they are confirmed; pointing the panel at a general
// (page shown, paging, level-up) discards them.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"
#include "roster/UpgradeRules.h"

class TeamAttribute;

class TeamUpgrade : public Component {
  LEGIONS_COMPONENT(TeamUpgrade)
 public:
  Text* text体质 = nullptr;
  Text* text力量 = nullptr;
  Text* text耐力 = nullptr;
  // The three point rows (constitution, strength, endurance), each with children "Add" and
  // "Subtract".
  std::vector<Node*> list点数分配;
  Text* text剩余点数 = nullptr;
  Text* textMoney = nullptr;
  Button* bt点数分配确认 = nullptr;
  Button* btMoney = nullptr;
  int indexTeam = 0;
  int upgradeMoney = 0;
  PendingPoints pending;  // 体质, 力量, 耐力 and 可分配点数 of the distribution under way

  TeamAttribute* teamAttribute = nullptr;  // recomputes the general after a change

  void OnCreate() override;
  void OnFrame(float dt) override;

  void SetData(int tempIndex);
  void Init点数();
  void UpdateMoney();
  void RefreshUI();
  void OnButton点数分配Add(int tempIndex);
  void OnButton点数分配Subtract(int tempIndex);
  void OnButton点数分配确认();
  void OnButtonMoney();
  void Reflect(Fields& f) override;

 private:
  Text* RowText(int row) const;
  void RefreshRow(int row);
};
