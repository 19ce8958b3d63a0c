// The top bar: player name, silver, gems, team level, experience and VIP level.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class TopInfo : public Component {
  LEGIONS_COMPONENT(TopInfo)
 public:
  Text* textName = nullptr;
  Text* textMoney = nullptr;
  Text* textGem = nullptr;
  Text* textLevel = nullptr;
  Text* textExp = nullptr;
  Text* textVip = nullptr;
  std::vector<std::string> listMoneyTemp;    // scratch lists of the digit grouping
  std::vector<std::string> listMoneyResult;

  void OnCreate() override;
  // Starts hearing the changes it shows (state/Notices.h). Called by the page builder, since a
  // panel on a hidden page is not created until the page is first shown.
  void ListenForChanges();
  // fills the bar when the main screen is loaded
  void RefreshLevel();  // team level and experience
  void RefreshMoney();
  void RefreshGem();
  void RefreshVip();
  std::string GetMoney(int money);
  static Color GetMoneyColor(int length);
  void Reflect(Fields& f) override;
};

// Experience the team needs for its next level (the same threshold the battle uses).
int ExpForNextLevel(int levelTeam);
