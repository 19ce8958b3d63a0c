/*
 * Links the video service to the reward. The first frame registers this object as listener before
 * setup, so notifications have somewhere to go. A load request is answered by the loaded
 * notification, which raises the flag that the controller polls before asking for the show. The
 * end or skip notification then pays the gems and passes the result on to the VIP check and the
 * controller.
 */
#include "rewards/RewardAdManager.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "rewards/RewardAdController.h"
#include "rewards/RewardRules.h"
#include "rewards/VipCtl.h"
#include "state/Game.h"
#include "state/GameManager.h"

RewardAdManager* RewardAdManager::Instance = nullptr;

RewardedVideo* RewardAdManager::service() const { return world().Service<RewardedVideo>(); }

void RewardAdManager::OnCreate() { Instance = this; }

void RewardAdManager::OnFirstFrame() {
  RewardedVideo* video = service();
  if (!video) {
    Log::Warn("激励视频服务不可用");
    return;
  }
  video->SetListener(this);
  video->Setup(appID, appName, true);
}

void RewardAdManager::OnDestroy() {
  // Both pointers are cleared only while they still name this object, so a manager that has since
  // taken over stays registered.
  if (RewardedVideo* video = service(); video && video->listener() == this) video->SetListener(nullptr);
  if (Instance == this) Instance = nullptr;
}

void RewardAdManager::LoadRewardAd(bool) {
  if (RewardedVideo* video = service()) video->Load(unitID);
}

void RewardAdManager::ShowRewardAd() {
  RewardedVideo* video = service();
  if (rewardVideoAdLoadSuccess && video && video->IsReady()) {
    video->Show("custom info");
    rewardVideoAdLoadSuccess = false;
  }
}

void RewardAdManager::Reward奖励() {
  game::GainGem(kRewardGem);
  if (game::Data()) game::Player().广告次数 += 1;
  // Runs after the advertisement count has risen, because VipCheck compares that count with the
  // next row.
  if (GameManager* gm = GameManager::Instance; gm && gm->vipCtl) gm->vipCtl->VipCheck();
  if (gmCtl) gmCtl->Reward成功播放();
}

void RewardAdManager::OnRewardVideoLoaded() { rewardVideoAdLoadSuccess = true; }
void RewardAdManager::OnRewardVideoShown() { rewardVideoAdLoadSuccess = false; }
void RewardAdManager::OnRewardVideoClosed() { rewardVideoAdLoadSuccess = false; }
void RewardAdManager::OnRewardVideoPlayedToEnd() { Reward奖励(); }
void RewardAdManager::OnRewardVideoSkipped() { Reward奖励(); }

void RewardAdManager::OnRewardVideoFailed(RewardedVideoFailure what, const std::string& message) {
  // The controller is not told, so its wait goes on until the overlay's countdown stops it.
  Log::Info("激励视频失败: {}: {}", Describe(what), message);
}

void RewardAdManager::Reflect(Fields& f) {
  f("rewardVideoAdLoadSuccess", rewardVideoAdLoadSuccess)("gmCtl", gmCtl)("appID", appID)("unitID", unitID);
}
