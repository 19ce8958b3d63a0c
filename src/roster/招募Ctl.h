// The recruitment page: one button per recruitable general and legion, an information
// panel for the chosen candidate, and payment in silver or gems. Each candidate can be
// recruited once; the first general and the first ordinary legion are free.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class 招募Ctl : public Component {
  LEGIONS_COMPONENT(招募Ctl)
 public:
  Node* panelInfo = nullptr;
  Text* textHp成长 = nullptr;
  Text* textAt成长 = nullptr;
  Text* textDf成长 = nullptr;
  Text* textAttackSpeed = nullptr;
  Text* textAttackDistance = nullptr;
  Text* textMoveSpeed = nullptr;
  Text* text特殊属性 = nullptr;
  Text* text定位 = nullptr;
  Text* textMoney = nullptr;
  Button* btMoney = nullptr;
  Text* textGem = nullptr;
  Button* btGem = nullptr;
  // Each button is named after its candidate and has a child "Image已选择" that marks it as
  // recruited. Legion buttons stand in template order: the position selects the template.
  std::vector<Button*> list武将;
  std::vector<Button*> list军团;
  std::string currentType;  // "武将" or "军团"; empty until a candidate is chosen
  int currentIndex = 0;
  int money = 0;
  int gem = 0;

  Text* textName = nullptr;   // the chosen candidate's name, as the panel's title
  Button* btClose = nullptr;  // closes the information panel

  void OnCreate() override;
  void OnButton武将(int tempIndex);
  void OnButton军团(int tempIndex);
  void OnButtonMoney();
  void OnButtonGem();
  void Add武将();
  void Add军团();
  void OnButtonClose();
  void Reflect(Fields& f) override;

 private:
  Button* ChosenButton() const;
  bool ChosenAlreadyRecruited() const;
  void Recruit();
  void MarkRecruited(Button* b);
  void StoreFirstRecruitKey(const char* key);
  void ShowInfo(const std::string& name, int hp, int at, int df, int speed, int range, int move,
                const std::string& special, const std::string& role);
};
