// The main screen's tab bar. Each tab's toggle shows its page (the screen wires that); this
// handler adds what switching a tab on must also do.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"

class Toggle;
class 魔塔Ctl;

class BottomCtl : public Component {
  LEGIONS_COMPONENT(BottomCtl)
 public:
  class 魔塔Ctl* 魔塔Ctl = nullptr;
  std::vector<Toggle*> listToggle;
  // The leaderboard upload, supplied by the leaderboard page (it owns the connection).
  std::function<void()> on排行榜Tab;
  // The tower panel's refresh of its general choice, supplied by the tower page.
  std::function<void()> on魔塔Tab;

  void OnCreate() override;
  void OnToggleChange(bool boo, int tempIndex);
  void Reflect(Fields& f) override { f("listToggle", listToggle); }
};
