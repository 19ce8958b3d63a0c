// Keyboard and joystick readings for one frame.
//
// The presenter (or the automation driver) reports what happened before a frame runs;
// game code asks during the frame. Key letters are upper case ('D'); the arrow keys have
// codes of their own below.
#pragma once

#include <algorithm>
#include <optional>
#include <set>

#include <glm/vec2.hpp>

class Input {
 public:
  // The arrow keys, beside the letters.
  static constexpr int kLeft = 1, kRight = 2, kUp = 3, kDown = 4;
  // Enter (Return): also when it ends the edit of a field.
  static constexpr int kEnter = 5;

  // A key that went down; it reads as down during the next frame only.
  void PressKey(char key) { queued_.insert(Normalize(key)); }
  // A key that went down, heard in the frame that runs now (from the events posted for its
  // start, which run after the frame began).
  void PressKeyNow(char key) { down_.insert(Normalize(key)); }
  bool GetKeyDown(char key) const { return down_.count(Normalize(key)) != 0; }

  // Keys held down now (letters and arrows), for movement.
  void SetKeyHeld(int key, bool held) {
    if (held)
      held_.insert(Normalize(key));
    else
      held_.erase(Normalize(key));
  }
  bool GetKey(int key) const { return held_.count(Normalize(key)) != 0; }
  // Everything let go (the window lost the keyboard).
  void ReleaseKeys() { held_.clear(); }

  // The on-screen joystick, each axis from -1 to 1 (right and up are positive). Written by
  // the Joystick widget each frame it is shown.
  float joystickHorizontal = 0.0f;
  float joystickVertical = 0.0f;

  // The automation driver holds the stick at a reading until it lets go; the Joystick
  // widget shows and reports that reading instead of the pointer's or the keys'.
  void HoldStick(glm::vec2 reading) {
    stickHeld_ = glm::vec2(std::clamp(reading.x, -1.0f, 1.0f), std::clamp(reading.y, -1.0f, 1.0f));
  }
  void ReleaseStick() { stickHeld_.reset(); }
  const std::optional<glm::vec2>& StickHeld() const { return stickHeld_; }

  // Called by the world at the start of a frame.
  void BeginFrame() {
    down_ = std::move(queued_);
    queued_.clear();
  }

 private:
  static int Normalize(int k) { return (k >= 'a' && k <= 'z') ? k - 'a' + 'A' : k; }
  std::set<int> queued_;
  std::set<int> down_;
  std::set<int> held_;
  std::optional<glm::vec2> stickHeld_;
};
