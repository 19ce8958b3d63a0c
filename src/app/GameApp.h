// The program around the game: stores, configuration, the world, the presenter and the
// frame loop. The same object runs the window, headless runs, scripts and tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/config/Config.h"
#include "platform/services/AccountClient.h"
#include "platform/services/CloudSync.h"
#include "platform/services/Clipboard.h"
#include "platform/services/NetDate.h"
#include "platform/services/RewardedVideo.h"
#include "platform/services/WindowMode.h"
#include "platform/core/World.h"
#include "platform/scene/Graphics.h"
#include "platform/store/PrefStore.h"
#include "state/GamePrefs.h"
#include "platform/store/SaveStore.h"
#include "platform/store/SaveWriter.h"
#include "platform/ui/GlyphCoverage.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiSystem.h"
#include "state/Content.h"

class Presenter;
class ReplayStore;
class GameApp;
struct WindowSettings;

struct GameOptions {
  bool headless = false;
  std::string dataDir;     // empty: $XDG_DATA_HOME/legions or ~/.local/share/legions
  std::string configPath;  // empty: config/game.toml of the working dir, the installation or the sources
  // The player's file over the shipped config. Empty optional: UserConfigPath() unless
  // configPath names the file; an empty text: none.
  std::optional<std::string> userConfigPath;
  std::string scriptPath;  // automation script to run, if any
  std::optional<std::uint64_t> seed;  // empty: seeded from the clock
  int frames = -1;                    // stop after this many frames (-1: run until quit)
  // Frame time of headless runs and scripts, in seconds. Empty: headless.step of the config,
  // else 1/60 s.
  std::optional<float> fixedStep;
  std::string firstScene = "Start";  // empty: load no scene
  // The graphics preset of this run instead of the kept choice (nullopt: the kept one;
  // "auto" is an empty text).
  std::optional<std::string> graphics;
  // A developer's test battle: the saved formation becomes five level-100 generals with
  // their legions and this tower floor opens at once (0: none).
  int trialBattleFloor = 0;
  // Appends a line each second of real time: seconds since start, frames drawn, processor
  // seconds of the whole process and of the main thread (empty: none).
  std::string frameStatsPath;
  // Registers the scenes instead of the game's screens (tests drive small scenes of their own).
  std::function<void(GameApp&)> registerScenes;
};

class GameApp {
 public:
  explicit GameApp(GameOptions options);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // Opens stores and configuration, registers screens and loads the first scene.
  // Returns false (with a message on stderr) when the game cannot start; StartFailure()
  // then gives the exit code.
  bool Start();
  // One shown frame: OS events (windowed), the simulation, drawing (windowed).
  // dt < 0: headless, one simulation tick of the fixed step; in a window, the real time since
  // the last frame cut into ticks of 1/60 s (none when the display runs faster, several after
  // a slow frame). dt >= 0 (scripts, tests): one tick of dt. A tick is one world frame, or
  // SimulationClock::Speed() of them in a scene that runs at the battle speed; while paused,
  // one frame for the widgets.
  void Step(float dt = -1.0f);
  // Runs frames paced as Run paces them, for `seconds` of real time; false when the game
  // was told to quit meanwhile.
  bool RunFor(double seconds);
  // What a player closing the game causes: OnQuit (the quit save), then tear-down. Runs once.
  void Quit();
  // The whole program: Start, the script or frames until quit, Quit. Returns the exit code:
  // 0 ok, 1 a script failed or the window could not open, 2 bad options or configuration,
  // 3 another copy of the game is running on the same data folder.
  int Run();

  // SIGINT, SIGTERM and SIGHUP make the running loop (or script) stop and quit as a player would.
  static void InstallSignalHandlers();

  bool QuitRequested() const;
  void RequestQuit() { quitRequested_ = true; }
  bool Started() const { return started_; }
  int StartFailure() const { return startFailure_; }
  float FixedStep() const { return fixedStep_; }

  // The window's drawing area in window units: the open window's, or headless the size the
  // window would open at (the remembered one, else the configured one).
  void WindowSize(int& width, int& height) const;

  World& world() { return world_; }
  UiSystem& ui() { return ui_; }
  // What the game reads and writes: the settings' file and the keys kept with the save.
  PrefStore& prefs() { return *gamePrefs_; }
  SaveStore& save() { return *save_; }
  const Config& config() const { return config_; }
  const Content& content() const { return content_; }
  Sprites& sprites() { return sprites_; }
  Presenter* presenter() { return presenter_.get(); }
  const GameOptions& options() const { return options_; }
  const std::string& dataDir() const { return dataDir_; }
  RewardedVideo& rewardedVideo() { return *rewardedVideo_; }
  NetDate& netDate() { return *netDate_; }
  Clipboard& clipboard() { return *clipboard_; }
  AccountClient& accounts() { return *accounts_; }

 private:
  bool Fail(int code, const std::string& message);
  bool ResolveDataDir();
  bool LockDataDir();
  bool LoadConfig();
  // The content file beside the config (else the installation's, else the sources').
  bool LoadContent();
  bool UseOfflineProfileIfOwned();
  bool FailConfig(const std::vector<std::string>& problems);
  bool OpenPresenter();
  WindowSettings WindowSettingsFromConfig() const;
  // Time from one frame to the next: the display's (or window.max_fps) in a window.
  std::chrono::steady_clock::duration FramePeriod() const;
  // Sleeps until the next frame is due.
  void Pace(std::chrono::steady_clock::time_point& next);
  bool StartServices();
  void PumpServices(float dt);
  // One simulation tick: as many world frames as the clock's speed asks for.
  void Tick(float step);

  GameOptions options_;
  std::string dataDir_;
  Config config_;
  Content content_;
  World world_;
  UiSystem ui_{world_};
  Sprites sprites_;
  std::unique_ptr<SaveStore> save_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<GamePrefs> gamePrefs_;  // over prefs_ and the save
  std::unique_ptr<ReplayStore> replays_;  // the last battles, to be watched again
  std::unique_ptr<SaveWriter> writer_;
  std::unique_ptr<GlyphCoverage> glyphs_;  // after save_: stops before the store closes
  int lockFd_ = -1;
  SilentAudio silentAudio_;
  GraphicsSettings graphics_;
  // Once the main screen stands, a developer's test battle replaces it.
  void OpenTrialBattle();
  // The frame-stats line, when a second has passed since the last.
  void WriteFrameStats();
  long drawnFrames_ = 0;
  std::chrono::steady_clock::time_point statsStart_{}, statsLast_{};
  WindowMode windowMode_;  // switches the window when there is one
  std::unique_ptr<Presenter> presenter_;
  // Outside services; declared after the world's stores so they go before them.
  std::unique_ptr<RewardedVideo> rewardedVideo_;
  std::unique_ptr<NetDate> netDate_;
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<AccountClient> accounts_;
  std::unique_ptr<CloudSync> cloudSync_;  // when sign-in is on
  float fixedStep_ = 1.0f / 60.0f;
  FixedStepper stepper_{1.0 / 60.0};  // a window's real time in simulation steps
  std::chrono::steady_clock::time_point lastFrame_{};
  bool started_ = false;
  int startFailure_ = 0;
  bool quitRequested_ = false;
  bool quitDone_ = false;
  bool offlineProfile_ = false;
};
