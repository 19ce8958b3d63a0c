// Keyboard and joystick readings for one frame.
//
// The presenter (or the automation driver) reports what happened before a frame runs;
// game code asks during the frame. Key letters are upper case ('D').
#pragma once

#include <set>

class Input {
 public:
  // A key that went down; it reads as down during the next frame only.
  void PressKey(char key) { queued_.insert(Normalize(key)); }
  bool GetKeyDown(char key) const { return down_.count(Normalize(key)) != 0; }

  // The on-screen joystick, each axis from -1 to 1.
  float joystickHorizontal = 0.0f;
  float joystickVertical = 0.0f;

  // Called by the world at the start of a frame.
  void BeginFrame() {
    down_ = std::move(queued_);
    queued_.clear();
  }

 private:
  static char Normalize(char k) { return (k >= 'a' && k <= 'z') ? static_cast<char>(k - 'a' + 'A') : k; }
  std::set<char> queued_;
  std::set<char> down_;
};
