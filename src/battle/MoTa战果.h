// The end panel's outcome: a 胜利 / 失败 heading, after a defeat one line on how to get
// stronger, and the replay button labelled with the floor it starts (the player's current
// floor, which need not be the floor just fought).
//
// The outcome is the one the panel shows: victory exactly when the next-floor button is
// offered, so heading and buttons can never disagree. A replay is headed as such and says
// that it pays nothing.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class MoTaPanel;

class MoTa战果 : public Component {
  LEGIONS_COMPONENT(MoTa战果)
 public:
  static constexpr const char* kVictory = "胜利";
  static constexpr const char* kDefeat = "失败";

  MoTaPanel* moTaPanel = nullptr;
  Text* text结果 = nullptr;
  Text* text提示 = nullptr;
  Text* text继续本层 = nullptr;  // the replay button's label

  void OnFrame(float dt) override;
  void Reflect(Fields& f) override;

  // "重玩第 12 层" when the replay starts the floor just fought, "回到第 5 层" otherwise.
  static std::string ReplayLabel(int replayFloor, int foughtFloor);

 private:
  void Show(bool victory);
  int shown_ = -1;  // the outcome drawn: -1 none yet, 0 defeat, 1 victory
};
