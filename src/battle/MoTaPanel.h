// The floor result panel of the battle screen. During the fight it shows the floor and
// the experience, silver and chests gained so far; once a side is wiped out it waits 5
// seconds of the fight, shows the end panel and counts 10 seconds down to a restart of the
// same floor: seconds as the player counts them, at x2 and x4 as at x1.
// Its buttons replay the current floor, go to the next floor (after a victory only: the
// only way the highest floor rises) or go back to the main screen. In a replay it shows the
// end panel the same way but restarts nothing: its buttons watch the replay again or go back.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class BattleContext;
class FightManager;

class MoTaPanel : public Component {
  LEGIONS_COMPONENT(MoTaPanel)
 public:
  Node* panel结束 = nullptr;
  Text* text层数 = nullptr;
  Text* textExp = nullptr;
  Text* textMoney = nullptr;
  Text* textChest = nullptr;
  Text* textCountdown = nullptr;
  // Under the countdown: every reward was paid, or (the bag full) the chests wait for room.
  Text* textHint = nullptr;
  static constexpr const char* kHintPaid = "战斗中获得的奖励已全部发放";
  static constexpr const char* kHintBagFull = "背包已满:宝箱会在背包有空位时放入";
  static constexpr const char* kHintReplay = "回放中的银两、经验和宝箱不会发放";
  Button* bt继续本层 = nullptr;
  Button* bt下一层 = nullptr;
  Button* btBack = nullptr;
  // Leaves the fight for the main screen before it is decided (rewards won so far are kept):
  // a floor that neither side can win would otherwise hold the player for good.
  Button* bt撤退 = nullptr;
  // The statistics page over the end panel: while the player reads it, the restart waits.
  Node* pageStats = nullptr;
  float countdown继续本层 = 10.0f;
  float countdown结束显示页面 = 5.0f;
  int exp = 0;
  int money = 0;
  int chest = 0;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame(float dt) override;
  void RefreshUI(int tempExp, int tempMoney, int tempChest);
  void OnButton继续本层();
  void OnButton下一层();
  void OnButtonBack();
  // Whether one side is empty (the fight is over, the grace time may be running).
  bool Over() const;
  void Reflect(Fields& f) override;

 private:
  void ShowLootHint();
  const FightManager* Fight() const;
  // The next floor: the highest rises by one and its battle starts.
  void NextFloor();
  void ReplayFrame(const BattleContext& battle, float dt);
};
