// How fast the simulation runs: the battle speed and the pause. One per world, reached by
// game code as `world.Service<SimulationClock>()` (also `world.Clock()`).
//
// The simulation always advances in fixed steps (1/60 s by default; arrows move a fixed
// distance per step). A scene that allows it (the battle: `SetSceneScaled(true)` in its
// builder) runs Speed() steps per shown frame and can be paused; every scene change turns
// both back off, so the main screen never runs fast or stays frozen. The chosen speed itself
// is kept (the program stores it in the preferences through the speed listener).
//
// While paused, a frame still runs the input step and the widgets (components on nodes that
// hold a Rect or sit below one) with dt = 0, so buttons answer; the rest of the scene gets
// no routines, no OnFrame and no scene systems, and game time stands still.
#pragma once

#include <cmath>
#include <functional>
#include <utility>

// Cuts real time into fixed simulation steps. A frame a little short of a step still counts
// as one (up to kSlack of a step), so a display at the step's rate gets exactly one step a
// frame despite timer jitter; the shortfall is paid back from the next frames.
class FixedStepper {
 public:
  static constexpr double kSlack = 0.1;
  explicit FixedStepper(double step) : step_(step) {}
  // The number of steps due after realSeconds more of real time.
  int Advance(double realSeconds) {
    accumulated_ += realSeconds;
    int steps = static_cast<int>(std::floor((accumulated_ + step_ * kSlack) / step_));
    if (steps < 0) steps = 0;
    accumulated_ -= steps * step_;
    return steps;
  }
  double Step() const { return step_; }

 private:
  double step_;
  double accumulated_ = 0.0;
};

class SimulationClock {
 public:
  // The speeds a player can choose.
  static constexpr int kSpeeds[] = {1, 2, 4};

  static bool ValidSpeed(int speed) {
    for (int s : kSpeeds)
      if (s == speed) return true;
    return false;
  }

  // Sets the chosen speed (1, 2 or 4; anything else is ignored and returns false).
  bool SetSpeed(int speed) {
    if (!ValidSpeed(speed)) return false;
    if (speed == speed_) return true;
    speed_ = speed;
    if (onSpeedChanged_) onSpeedChanged_(speed_);
    return true;
  }
  int Speed() const { return speed_; }

  // Pauses the simulation of a scaled scene (ignored in other scenes).
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_ && sceneScaled_; }

  // Whether the current scene runs at the chosen speed and may be paused.
  void SetSceneScaled(bool scaled) { sceneScaled_ = scaled; }
  bool SceneScaled() const { return sceneScaled_; }

  // Simulation steps per shown frame: the speed in a scaled scene, else one. 0 when paused.
  int StepsPerFrame() const { return Paused() ? 0 : sceneScaled_ ? speed_ : 1; }

  // Hears each change of the chosen speed (the program remembers it).
  void OnSpeedChanged(std::function<void(int)> fn) { onSpeedChanged_ = std::move(fn); }

  // A scene change: back to normal speed, not paused. The chosen speed stays.
  void SceneChanged() {
    sceneScaled_ = false;
    paused_ = false;
  }

 private:
  int speed_ = 1;
  bool paused_ = false;
  bool sceneScaled_ = false;
  std::function<void(int)> onSpeedChanged_;
};
