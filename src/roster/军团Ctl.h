// The legion page: one legion of the roster at a time, with its level-up, grade, equipment
// and totals. Opened from the general page in legion-choice mode it also hands the shown
// legion to the choosing general, keeping every legion led by at most one general.
//
// The page is the node this component sits on; callers show it (Show) before asking for a
// mode with Refresh添加Panel.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class 军团Upgrade;
class 军团品阶;
class 军团Attribute;
class 军团EquipSkill;

class 军团Ctl : public Component {
  LEGIONS_COMPONENT(军团Ctl)
 public:
  class 军团Upgrade* upgrade军团 = nullptr;
  class 军团品阶* 军团品阶 = nullptr;
  军团Attribute* attribute军团 = nullptr;
  军团EquipSkill* equipSkill军团 = nullptr;
  Text* textName = nullptr;
  Image* imageIcon = nullptr;
  Button* btLeft = nullptr;
  Button* btRight = nullptr;
  Node* panel军团添加 = nullptr;
  Button* bt选择军团 = nullptr;
  int currentIndex武将 = 0;  // the general who is choosing
  std::vector<std::string> listSprite军团;  // picture names, each a legion's name
  int currentIndex军团 = 0;
  // Everything that shows a legion; hidden while the roster is empty.
  Node* panelContent = nullptr;
  // Leaves legion-choice mode without choosing, back to the general page.
  Button* bt返回 = nullptr;

  void OnCreate() override;
  void OnShow() override;

  // Recomputes and stores the totals of every legion; run right after the general page's.
  void Init所有数据();
  void 更新单个军团数据并刷新UI();
  void RefreshUI();
  void OnButtonChose(const std::string& value);
  // "军团添加": legion-choice mode for general index; anything else ("军团"): no choice strip.
  void Refresh添加Panel(const std::string& type, int index);
  void Refresh军力选择Button();
  void OnButton选择军团();
  void OnButton返回();

  void Show();
  void Hide();
  void Reflect(Fields& f) override;
};
