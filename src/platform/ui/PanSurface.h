// A surface the player drags and turns the wheel over, for moving a view rather than
// pressing anything: it only gathers what happened, and its owner takes it each frame.
// Lay it beneath the other widgets of a screen (it takes the pointer wherever nothing
// above it does).
//
//   PanSurface& pan = PanSurface::Build(canvas);
//   glm::vec2 moved = pan.TakeDrag();   // reference units since the last take
//   float turned = pan.TakeWheel();     // wheel notches, positive away from the player
#pragma once

#include <glm/vec2.hpp>

#include "platform/ui/Widgets.h"

class PanSurface : public Pressable {
  LEGIONS_COMPONENT(PanSurface)
 public:
  bool interactable = true;
  // Reference units of wheel travel that make one notch (the presenter's step).
  static constexpr float kNotch = 80.0f;

  bool Interactable() const override { return interactable; }
  bool DimsWhenLocked() const override { return false; }
  void OnPointerDown(glm::vec2 p) override;
  void OnPointerDrag(glm::vec2 p) override;
  void OnPointerUp(glm::vec2 p) override;
  bool OnWheel(float dy) override;
  void OnHide() override;

  glm::vec2 TakeDrag();
  float TakeWheel();
  bool Dragging() const { return dragging_; }

  // Stretched over the whole of `parent`, named "PanSurface": build it before the widgets
  // that lie above it.
  static PanSurface& Build(Node& parent);

 private:
  glm::vec2 last_{0.0f};
  glm::vec2 drag_{0.0f};
  float wheel_ = 0.0f;
  bool dragging_ = false;
};
