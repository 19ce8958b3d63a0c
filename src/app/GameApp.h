// The program around the game: stores, configuration, the world, the presenter and the
// frame loop. The same object runs the window, headless runs, scripts and tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "platform/store/PrefStore.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiSystem.h"

class Presenter;

struct GameOptions {
  bool headless = false;
  std::string dataDir;     // empty: $XDG_DATA_HOME/legions or ~/.local/share/legions
  std::string configPath;  // empty: config/game.toml next to the program's sources, or the installed one
  std::string scriptPath;  // automation script to run, if any
  std::optional<std::uint64_t> seed;
  int frames = -1;                  // stop after this many frames (-1: run until quit)
  float fixedStep = 1.0f / 60.0f;   // frame time of headless runs
  std::string firstScene = "Start";
};

class GameApp {
 public:
  explicit GameApp(GameOptions options);
  ~GameApp();

  // Opens stores and configuration, registers screens and loads the first scene.
  // Returns false (with a message on stderr) when the game cannot start.
  bool Start();
  // One frame: OS events (windowed), the world's frame, drawing (windowed).
  // dt < 0 uses the fixed step headless and the real frame time in a window.
  void Step(float dt = -1.0f);
  // What a player closing the game causes: OnQuit (the quit save), then tear-down.
  void Quit();
  // The whole program: Start, frames until quit, the script if any, Quit. Returns the exit code.
  int Run();

  bool QuitRequested() const { return quitRequested_; }
  void RequestQuit() { quitRequested_ = true; }

  World& world() { return world_; }
  UiSystem& ui() { return ui_; }
  PrefStore& prefs() { return *prefs_; }
  SaveStore& save() { return *save_; }
  const Config& config() const { return config_; }
  Sprites& sprites() { return sprites_; }
  Presenter* presenter() { return presenter_.get(); }
  const GameOptions& options() const { return options_; }
  const std::string& dataDir() const { return dataDir_; }

 private:
  GameOptions options_;
  std::string dataDir_;
  Config config_;
  World world_;
  UiSystem ui_{world_};
  Sprites sprites_;
  std::unique_ptr<SaveStore> save_;
  std::unique_ptr<PrefStore> prefs_;
  SilentAudio silentAudio_;
  std::unique_ptr<Presenter> presenter_;
  bool quitRequested_ = false;
  bool quitDone_ = false;
};
