/*
 * Merges pointer, key and driver input into one stick reading of length at most 1 and hands it to
 * the world's Input. Pointer events and the frame step set reading_, then Publish copies it out
 * and moves the knob to match. Unless the driver holds the stick, a drag on an interactable stick
 * keeps its last reading from frame to frame, so a still pointer goes on steering.
 */
#include "platform/ui/Joystick.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace {

// Dividing only above length 1 keeps small tilts as they are and never divides by zero; {3, 4}
// becomes {0.6, 0.8}.
glm::vec2 ClampToUnit(glm::vec2 v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y);
  return len > 1.0f ? v / len : v;
}

}  // namespace

glm::vec2 KeyStick(const Input& input) {
  auto held = [&](int a, int b) { return input.GetKey(a) || input.GetKey(b); };
  glm::vec2 v{0.0f};
  if (held('D', Input::kRight)) v.x += 1.0f;
  if (held('A', Input::kLeft)) v.x -= 1.0f;
  if (held('W', Input::kUp)) v.y += 1.0f;
  if (held('S', Input::kDown)) v.y -= 1.0f;
  return ClampToUnit(v);
}

void Joystick::Follow(glm::vec2 p) {
  const Rect* r = node().Get<Rect>();
  if (!r || radius <= 0.0f) return;
  glm::vec2 d = (p - r->screen.Centre()) / radius;
  // Screen y runs down; the stick's "up" is positive.
  reading_ = ClampToUnit({d.x, -d.y});
  Publish();
}

void Joystick::OnPointerDown(glm::vec2 p) {
  dragging_ = true;
  Follow(p);
}

void Joystick::OnPointerDrag(glm::vec2 p) {
  if (dragging_) Follow(p);
}

void Joystick::OnPointerUp(glm::vec2) {
  dragging_ = false;
  reading_ = {0.0f, 0.0f};
  Publish();
}

void Joystick::OnFrame(float) {
  Input& input = world().input();
  // The driver's reading applies even while interactable is false.
  if (input.StickHeld())
    reading_ = ClampToUnit(*input.StickHeld());
  else if (!dragging_ || !interactable)
    reading_ = interactable ? KeyStick(input) : glm::vec2{0.0f};
  // Ends the drag for good: enabling the stick again needs a new press.
  if (!interactable) dragging_ = false;
  Publish();
}

void Joystick::Publish() {
  if (!node().Live()) return;
  Input& input = world().input();
  input.joystickHorizontal = reading_.x;
  input.joystickVertical = reading_.y;
  if (knob)
    if (Rect* kr = knob->Get<Rect>()) kr->position = {reading_.x * radius, -reading_.y * radius};
}

void Joystick::OnHide() {
  // A stick nobody sees steers nothing.
  dragging_ = false;
  reading_ = {0.0f, 0.0f};
  Publish();
}

void Joystick::OnDestroy() { OnHide(); }

Joystick& Joystick::Build(Node& parent, float size, glm::vec2 margin) {
  Node& n = parent.AddChild("Joystick");
  Rect& r = n.Add<Rect>();
  r.anchor = {0.0f, 1.0f};
  r.pivot = {0.0f, 1.0f};
  r.position = {margin.x, -margin.y};
  r.size = {size, size};
  Joystick& stick = n.Add<Joystick>();
  // The knob's half-width is 0.18 of size, so at full tilt its edge just meets the base's: for
  // 300, 150 - 54 = 96.
  stick.radius = size * 0.5f - size * 0.18f;

  Node& knob = n.AddChild("Knob");
  Rect& kr = knob.Add<Rect>();
  kr.size = {size * 0.36f, size * 0.36f};
  stick.knob = &knob;
  return stick;
}
