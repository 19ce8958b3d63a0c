// Keeps the window's battles and ends their replays. On the battle manager's node, so it runs
// in simulation steps only (never in a paused frame's widget pass) and counts the same steps
// in a battle and in its replay.
//
// A battle: the moment it is set up its seed and a snapshot of its records are taken; it is
// kept (ReplayStore) when a side is wiped out, or, left before that, when the screen goes.
// A replay: the banner says what is shown; a replay of a battle the player left stops where
// the player left it; the battle speed chosen while watching is the replay's alone.
#pragma once

#include <optional>

#include "battle/BattleReplay.h"
#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class BattleReplayCtl : public Component {
  LEGIONS_COMPONENT(BattleReplayCtl)
 public:
  static constexpr const char* kContentChanged = "游戏内容已更新,回放可能与原战斗不同";

  Text* text回放 = nullptr;  // the replay's banner (hidden in a battle)
  int steps = 0;            // simulation steps since the set-up

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame(float dt) override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;

 private:
  void Begin(float step);
  void Keep(bool decided);
  std::optional<BattleReplay> recording_;
  bool kept_ = false;
  int speedBefore_ = 0;
};

// "第 12 层 · 胜利 · 41 秒" for the list and the banner.
std::string ReplaySummary(const BattleReplay& replay);
