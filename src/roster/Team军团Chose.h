// The legion the shown general leads, and the button that opens the legion page to choose
// one (from team level 5, once a legion exists).
#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class Team军团Chose : public Component {
  LEGIONS_COMPONENT(Team军团Chose)
 public:
  Text* text当前军团 = nullptr;
  Text* text军团数量 = nullptr;
  Button* bt军团选择 = nullptr;
  int indexTeam = 0;
  // Opens the legion page to choose a legion for the general at that index; the main
  // screen links it to the legion page.
  std::function<void(int general)> onChooseLegion;

  void OnCreate() override;
  // Starts hearing the changes it shows (state/Notices.h): the legion page's choice. Called
  // by the page builder, since a panel on a hidden page is not created until it is shown.
  void ListenForChanges();
  void SetData(int tempIndex);
  void RefreshUI();
  void OnButton军团选择();
  void Reflect(Fields& f) override;
};
