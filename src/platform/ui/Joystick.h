// The on-screen stick that steers the followed general.
//
// Driven three ways, in this order of precedence each frame:
//   1. the automation driver's held reading (`stick X Y`, Input::HoldStick);
//   2. a pointer (mouse or touch) dragged from the stick: the knob follows the pointer up
//      to `radius` reference units from the centre, the reading is the offset / radius;
//   3. the keys W A S D and the arrows (diagonals have length 1, not 1.41).
// The reading goes to Input::joystickHorizontal / joystickVertical while the stick is shown
// (right and up positive, each in [-1, 1], the length at most 1); it drops to 0 when the
// pointer lets go, the keys are released, or the stick is hidden or destroyed.
#pragma once

#include <glm/vec2.hpp>

#include "platform/ui/Widgets.h"

class Node;

class Joystick : public Pressable {
  LEGIONS_COMPONENT(Joystick)
 public:
  bool interactable = true;
  float radius = 110.0f;  // how far the knob travels, in reference units
  Node* knob = nullptr;   // moved to show the reading (its Rect is centred on the stick's)

  bool Interactable() const override { return interactable; }
  void OnPointerDown(glm::vec2 p) override;
  void OnPointerDrag(glm::vec2 p) override;
  void OnPointerUp(glm::vec2 p) override;

  void OnFrame(float dt) override;
  void OnHide() override;
  void OnDestroy() override;

  glm::vec2 Reading() const { return reading_; }
  bool Dragging() const { return dragging_; }
  void Reflect(Fields& f) override { f("interactable", interactable)("radius", radius)("knob", knob); }

  // A stick at the bottom left of `parent` (a full-screen canvas): a base of `size` with
  // its knob, named "Joystick" and "Joystick/Knob" (the painter draws both round).
  static Joystick& Build(Node& parent, float size = 300.0f, glm::vec2 margin = {60.0f, 60.0f});

 private:
  void Follow(glm::vec2 p);
  void Publish();

  glm::vec2 reading_{0.0f};
  bool dragging_ = false;
};

// The reading of the keys held now: W A S D and the arrows, length at most 1.
glm::vec2 KeyStick(const class Input& input);
