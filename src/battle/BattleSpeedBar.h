// The battle's speed buttons (x1, x2, x4) and the pause button. The chosen speed's button is
// marked as the settings page marks it, and the pause button says what pressing it does; both
// follow the clock each frame, since the speed is also chosen on the settings page and a
// replay pauses by itself where the original fight was left.
//
// It sits on the bar's node, under a Rect, so it also runs while the battle is paused.
#pragma once

#include <vector>

#include "platform/core/Component.h"

class Button;

class BattleSpeedBar : public Component {
  LEGIONS_COMPONENT(BattleSpeedBar)
 public:
  std::vector<Button*> listSpeed;  // one per SimulationClock::kSpeeds, in that order
  Button* btPause = nullptr;       // "暂停" while running, "继续" while paused

  void OnCreate() override;
  void OnFirstFrame() override { Show(); }
  void OnFrame(float) override { Show(); }
  void Reflect(Fields& f) override { f("listSpeed", listSpeed)("btPause", btPause); }

 private:
  void Show();
  int shownSpeed_ = 0;  // what the marks show; 0 before the first frame
  int shownPaused_ = -1;
};
