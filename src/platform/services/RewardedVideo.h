// The rewarded-video service: set-up, load, ready, show, and its notifications.
//
// Our own service, with no outside advertising network behind it: a "video" is a full-screen
// overlay of the game's own content (the template kOverlayTemplate, registered by the game)
// that plays for a configured length with a countdown, offers a skip button after a few
// seconds and a close button at the end. Loading takes a configured time and can be made to
// fail, so the callers' slow and failing paths can be exercised.
//
// Everything runs on the main thread: Update() (once per frame, from the program's loop)
// finishes loads, and the overlay's own buttons and frames drive playback. Notifications go
// to the one listener, as they happen.
#pragma once

#include <string>

#include "platform/core/Component.h"

class World;
class Text;
class Button;
class Image;

enum class RewardedVideoFailure { Load, Fill, Render, Play, Show };
const char* Describe(RewardedVideoFailure f);

class RewardedVideoListener {
 public:
  virtual ~RewardedVideoListener() = default;
  virtual void OnRewardVideoLoaded() {}  // loaded and cached: Show() may be called
  virtual void OnRewardVideoShown() {}
  virtual void OnRewardVideoClosed() {}
  virtual void OnRewardVideoPlayedToEnd() {}
  virtual void OnRewardVideoSkipped() {}
  virtual void OnRewardVideoFailed(RewardedVideoFailure /*what*/, const std::string& /*message*/) {}
};

struct RewardedVideoSettings {
  float lengthSeconds = 15.0f;     // [Limit: > 0] playing time
  float skipAfterSeconds = 5.0f;   // [Limit: >= 0] the skip button appears then (never if >= length)
  float loadSeconds = 1.0f;        // [Limit: >= 0] time from Load() to loaded
  // Which step fails, for trying the callers' failure paths: "" (none), "load", "fill"
  // (no video to give), "render" (the overlay cannot be built), "show", "play" (halfway).
  std::string failure;
};

class RewardedVideo {
 public:
  // The template the game registers: its root carries a RewardedVideoOverlay whose fields
  // are wired.
  static constexpr const char* kOverlayTemplate = "RewardedVideoOverlay";

  explicit RewardedVideo(World& world) : world_(world) {}
  RewardedVideo(const RewardedVideo&) = delete;
  RewardedVideo& operator=(const RewardedVideo&) = delete;

  RewardedVideoSettings settings;

  void Setup(const std::string& appId, const std::string& appName, bool logging);
  bool IsSetUp() const { return setUp_; }
  void SetListener(RewardedVideoListener* listener) { listener_ = listener; }
  RewardedVideoListener* listener() const { return listener_; }

  // Starts loading one video for the unit; a load already running or a video already
  // cached makes this do nothing more.
  void Load(const std::string& unitId);
  bool IsLoading() const { return loading_; }
  bool IsReady() const { return ready_ && !playing_; }
  bool IsPlaying() const { return playing_; }
  // Shows the cached video; without one it reports a show failure.
  void Show(const std::string& sceneInfo);

  // Finishes a load whose time has come (dt in game seconds).
  void Update(float dt);

  // From the overlay.
  void OverlayPlayedToEnd();
  void OverlaySkipped();
  void OverlayClosed();
  void OverlayFailed(RewardedVideoFailure what, const std::string& message);

 private:
  void Fail(RewardedVideoFailure what, const std::string& message);

  World& world_;
  RewardedVideoListener* listener_ = nullptr;
  bool setUp_ = false;
  bool logging_ = false;
  bool loading_ = false;
  bool ready_ = false;
  bool playing_ = false;
  float loadLeft_ = 0.0f;
  std::string unitId_;
};

// The playing video. Lives on the root of the overlay template; destroys its node when closed.
class RewardedVideoOverlay : public Component {
  LEGIONS_COMPONENT(RewardedVideoOverlay)
 public:
  Text* textCountdown = nullptr;  // "N" seconds left while playing
  Image* imageProgress = nullptr; // fills from the left as the video plays
  Button* btSkip = nullptr;       // shown after settings.skipAfterSeconds
  Button* btClose = nullptr;      // shown once the video has played to the end
  std::vector<Node*> listScene;   // the video's scenes, shown one after another
  std::string countdownFormat = "{} 秒后可领取奖励";  // "{}" is the whole seconds left
  std::string finishedText = "奖励已发放";

  RewardedVideo* service = nullptr;
  float length = 15.0f;
  float skipAfter = 5.0f;
  bool failHalfway = false;
  float elapsed = 0.0f;
  bool finished = false;

  void OnCreate() override;
  void OnFrame(float dt) override;
  void OnButtonSkip();
  void OnButtonClose();
  void Reflect(Fields& f) override;

 private:
  void ShowScene();
  void End();
  bool ended_ = false;
};
