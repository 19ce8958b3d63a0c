// The countdown on the loading overlay: a video that has not loaded when it runs out is
// given up (the waiting stops, the overlay closes, nothing is paid).
#pragma once

#include "platform/core/Component.h"

class Text;
class RewardAdController;

class LoadCD : public Component {
  LEGIONS_COMPONENT(LoadCD)
 public:
  static constexpr float kLoadSeconds = 15.0f;

  RewardAdController* rewardAdController = nullptr;
  Text* textLoadCD = nullptr;  // the overlay's "TextCount"
  float loadCdTime = kLoadSeconds;

  void OnShow() override;
  void OnFrame(float dt) override;
  void Reflect(Fields& f) override;
};
