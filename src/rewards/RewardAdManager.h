// The one wrapper of the rewarded-video service on the main screen: sets it up, loads and
// shows a video, and turns its notifications into the reward. A skipped video pays exactly
// like one played to the end.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/services/RewardedVideo.h"

class RewardAdController;

class RewardAdManager : public Component, public RewardedVideoListener {
  LEGIONS_COMPONENT(RewardAdManager)
 public:
  static RewardAdManager* Instance;

  bool rewardVideoAdLoadSuccess = false;  // a video is loaded and not yet shown
  RewardAdController* gmCtl = nullptr;
  std::string appID;
  std::string unitID;
  std::string appName = "群雄军团";

  void LoadRewardAd(bool getExpress);  // the flag is not used
  void ShowRewardAd();
  void Reward奖励();

  void OnRewardVideoLoaded() override;
  void OnRewardVideoShown() override;
  void OnRewardVideoClosed() override;
  void OnRewardVideoPlayedToEnd() override;
  void OnRewardVideoSkipped() override;
  void OnRewardVideoFailed(RewardedVideoFailure what, const std::string& message) override;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;

 private:
  RewardedVideo* service() const;
};
