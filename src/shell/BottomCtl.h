// The main screen's tab bar. Each tab's toggle shows its page (the screen wires that); this
// handler adds what switching a tab on must also do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"

class Toggle;
class 魔塔Ctl;

class BottomCtl : public Component {
  LEGIONS_COMPONENT(BottomCtl)
 public:
  class 魔塔Ctl* 魔塔Ctl = nullptr;
  std::vector<Toggle*> listToggle;
  // What a page does when any tab is switched on, given that tab's name, in the order the
  // pages were built (the general page, then the legion page); each page adds its own.
  std::vector<std::function<void(const std::string& tab)>> onTabOn;
  // The leaderboard upload, supplied by the leaderboard page (it owns the connection).
  std::function<void()> on排行榜Tab;
  // The tower panel's refresh of its general choice, supplied by the tower page.
  std::function<void()> on魔塔Tab;

  void OnCreate() override;
  void OnToggleChange(bool boo, int tempIndex);
  void Reflect(Fields& f) override { f("listToggle", listToggle); }
};
