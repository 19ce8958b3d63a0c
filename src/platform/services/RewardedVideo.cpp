/*
 * Simulates a rewarded video with a small state machine and an overlay component that plays it.
 * Load starts a timer, Update runs it down and marks the video ready, and Show uses it up, spawns
 * the overlay and hands it the playback settings. From then on the overlay keeps its own time and
 * reports back through the Overlay methods, which free the service for the next showing and pass
 * the news to the listener. Each Show needs a finished Load before it, and the configured failure
 * can break the chain at a chosen step.
 */
#include "platform/services/RewardedVideo.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Widgets.h"

const char* Describe(RewardedVideoFailure f) {
  switch (f) {
    case RewardedVideoFailure::Load: return "load error";
    case RewardedVideoFailure::Fill: return "no video to fill the request";
    case RewardedVideoFailure::Render: return "render failure";
    case RewardedVideoFailure::Play: return "play error";
    case RewardedVideoFailure::Show: return "show failure";
  }
  return "failure";
}

void RewardedVideo::Setup(const std::string& appId, const std::string& appName, bool logging) {
  setUp_ = true;
  logging_ = logging;
  if (logging_) Log::Info("rewarded video: set up for {} ({})", appName, appId);
}

void RewardedVideo::Load(const std::string& unitId) {
  // ready_ is already cleared while a video plays, so the next one can be loaded during playback;
  // IsReady hides it until the overlay has closed.
  if (loading_ || ready_) return;
  unitId_ = unitId;
  if (!setUp_) {
    Fail(RewardedVideoFailure::Load, "the service is not set up");
    return;
  }
  loading_ = true;
  loadLeft_ = settings.loadSeconds;
  if (logging_) Log::Info("rewarded video: loading for unit {}", unitId);
  // A zero load time still answers from the frame loop, never inside the caller.
}

void RewardedVideo::Update(float dt) {
  if (!loading_) return;
  // With loadSeconds 1.0 and frames of 0.4 s, the rest goes 0.6, 0.2, -0.2, so the third Update
  // finishes the load.
  loadLeft_ -= dt;
  if (loadLeft_ > 0.0f) return;
  // Cleared before any notification, so a listener may call Load again from inside its failure
  // callback.
  loading_ = false;
  if (settings.failure == "load") return Fail(RewardedVideoFailure::Load, "the video could not be loaded");
  if (settings.failure == "fill") return Fail(RewardedVideoFailure::Fill, "no video for unit " + unitId_);
  ready_ = true;
  if (logging_) Log::Info("rewarded video: loaded");
  if (listener_) listener_->OnRewardVideoLoaded();
}

void RewardedVideo::Show(const std::string& sceneInfo) {
  // A call during playback fails here without touching ready_, so a video loaded meanwhile is
  // kept. The later failures do use up the video and need a new Load.
  if (!ready_ || playing_) return Fail(RewardedVideoFailure::Show, "no video is ready");
  if (settings.failure == "show") {
    ready_ = false;
    return Fail(RewardedVideoFailure::Show, "the video could not be shown");
  }
  if (settings.failure == "render" || !world_.HasTemplate(kOverlayTemplate)) {
    ready_ = false;
    return Fail(RewardedVideoFailure::Render, "the video overlay cannot be built");
  }
  ready_ = false;
  playing_ = true;
  Node& root = world_.Spawn(kOverlayTemplate);
  auto* overlay = root.Get<RewardedVideoOverlay>();
  if (!overlay) {
    playing_ = false;
    world_.Destroy(root);
    return Fail(RewardedVideoFailure::Render, "the video overlay template has no RewardedVideoOverlay");
  }
  overlay->service = this;
  // The length must stay above zero because ShowScene divides by it; 0 or less becomes 0.1 s.
  overlay->length = settings.lengthSeconds > 0.0f ? settings.lengthSeconds : 0.1f;
  overlay->skipAfter = settings.skipAfterSeconds;
  overlay->failHalfway = settings.failure == "play";
  if (logging_) Log::Info("rewarded video: showing ({})", sceneInfo);
  if (listener_) listener_->OnRewardVideoShown();
}

// The service still counts as playing after this, until the close button leads to OverlayClosed.
void RewardedVideo::OverlayPlayedToEnd() {
  if (listener_) listener_->OnRewardVideoPlayedToEnd();
}

void RewardedVideo::OverlaySkipped() {
  if (listener_) listener_->OnRewardVideoSkipped();
}

void RewardedVideo::OverlayClosed() {
  // Reset before the listener hears of it, so the callback can already call Show for a video
  // loaded in the meantime.
  playing_ = false;
  if (listener_) listener_->OnRewardVideoClosed();
}

// A playback failure is reported without a closed notification, so listeners must treat it as an
// end of the showing too.
void RewardedVideo::OverlayFailed(RewardedVideoFailure what, const std::string& message) {
  playing_ = false;
  Fail(what, message);
}

void RewardedVideo::Fail(RewardedVideoFailure what, const std::string& message) {
  Log::Warn("rewarded video: {}: {}", Describe(what), message);
  if (listener_) listener_->OnRewardVideoFailed(what, message);
}

// --- the overlay ---------------------------------------------------------------------------

void RewardedVideoOverlay::OnCreate() {
  if (btSkip) {
    btSkip->AddListener([this] { OnButtonSkip(); });
    btSkip->node().SetActive(false);
  }
  if (btClose) {
    btClose->AddListener([this] { OnButtonClose(); });
    btClose->node().SetActive(false);
  }
  ShowScene();
}

void RewardedVideoOverlay::OnFrame(float dt) {
  if (finished || ended_) return;
  elapsed += dt;
  // Tested before the normal end, so one long frame that passes both points still counts as a
  // failure. A 15 s video stops at 7.5 s.
  if (failHalfway && elapsed >= length * 0.5f) {
    End();
    if (service) service->OverlayFailed(RewardedVideoFailure::Play, "playback stopped halfway");
    return;
  }
  if (elapsed >= length) {
    // The frame may overshoot, so the time is set back to exactly the length. finished then stops
    // further frames and leaves only the close button to act.
    elapsed = length;
    finished = true;
    if (textCountdown) textCountdown->text = finishedText;
    if (btSkip) btSkip->node().SetActive(false);
    if (btClose) btClose->node().SetActive(true);
    if (imageProgress) imageProgress->fillAmount = 1.0f;
    if (service) service->OverlayPlayedToEnd();
    return;
  }
  if (btSkip && skipAfter < length && elapsed >= skipAfter) btSkip->node().SetActive(true);
  ShowScene();
}

void RewardedVideoOverlay::ShowScene() {
  const float left = std::max(0.0f, length - elapsed);
  if (textCountdown && !finished) {
    std::string s = countdownFormat;
    const auto at = s.find("{}");
    // Rounded up, so the count reaches 0 only when no time is left: 11.8 s shows as 12.
    const std::string n = std::to_string(static_cast<int>(std::ceil(left)));
    if (at != std::string::npos) s.replace(at, 2, n);
    textCountdown->text = s;
  }
  if (imageProgress) imageProgress->fillAmount = length > 0.0f ? elapsed / length : 1.0f;
  if (listScene.empty()) return;
  // Each scene gets an equal share of the playing time.
  const std::size_t n = listScene.size();
  // With 4 scenes in 15 s, 8 s gives 2.13 and so scene index 2. At the full length the result
  // would be 4, which the next line brings back to the last scene, 3.
  std::size_t current = static_cast<std::size_t>(elapsed / length * static_cast<float>(n));
  if (current >= n) current = n - 1;
  for (std::size_t i = 0; i < n; ++i)
    if (listScene[i]) listScene[i]->SetActive(i == current);
}

void RewardedVideoOverlay::OnButtonSkip() {
  if (finished || ended_) return;
  // service is still read after End, so this relies on Destroy not freeing the component at once.
  // The listener hears of the skip first, then of the close.
  End();
  if (service) {
    service->OverlaySkipped();
    service->OverlayClosed();
  }
}

void RewardedVideoOverlay::OnButtonClose() {
  if (!finished || ended_) return;
  End();
  if (service) service->OverlayClosed();
}

void RewardedVideoOverlay::End() {
  // Blocks further frames and button presses, so the service is not told of the same ending twice.
  ended_ = true;
  world().Destroy(node());
}

// service and failHalfway are not listed here; Show sets both on the spawned overlay.
void RewardedVideoOverlay::Reflect(Fields& f) {
  f("textCountdown", textCountdown)("imageProgress", imageProgress)("btSkip", btSkip)("btClose", btClose)(
      "listScene", listScene)("length", length)("skipAfter", skipAfter)("elapsed", elapsed)("finished", finished);
}
