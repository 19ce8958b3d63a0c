// The general page: one general of the roster at a time, with its level-up and points, its
// equipment, its totals and its legion. Opened from the formation it also places the shown
// general into the slot it was opened for.
//
// The page is the node this component sits on; callers show it (Show) before asking for a
// mode with Refresh添加Panel.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class TeamUpgrade;
class TeamEquipSkill;
class TeamAttribute;
class Team军团Chose;

class TeamCtl : public Component {
  LEGIONS_COMPONENT(TeamCtl)
 public:
  TeamUpgrade* teamUpgrade = nullptr;
  TeamEquipSkill* teamEquipSKill = nullptr;
  TeamAttribute* teamAttribute = nullptr;
  Team军团Chose* team军团Chose = nullptr;
  Text* textName = nullptr;
  Image* imageIcon = nullptr;
  Button* btLeft = nullptr;
  Button* btRight = nullptr;
  Node* panel添加 = nullptr;
  Button* bt添加武将 = nullptr;
  int currentIndex布阵 = 0;
  std::vector<std::string> listSpriteCha;  // portrait names, each a general's name
  int currentIndex武将 = 0;
  // Everything that shows a general; hidden while the roster is empty.
  Node* panelContent = nullptr;

  void OnCreate() override;
  void OnShow() override;

  // Recomputes and stores the totals of every general; run once all components exist.
  void Init所有数据();
  void 更新单个武将数据并刷新UI();
  void RefreshUI();
  void OnButtonChose(const std::string& value);
  // "布阵": the add-to-formation strip for slot index; anything else ("队伍"): no strip.
  void Refresh添加Panel(const std::string& type, int index);
  void Refresh添加Button();
  void OnButton添加武将();

  void Show();
  void Hide();
  void Reflect(Fields& f) override;
};
