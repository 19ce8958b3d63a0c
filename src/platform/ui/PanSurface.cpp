/*
 * Adds up drag and wheel movement between frames; each Take call returns its sum and zeroes it, so
 * a second taker in the same frame would get nothing.
 */
#include "platform/ui/PanSurface.h"

#include "platform/core/Node.h"

void PanSurface::OnPointerDown(glm::vec2 p) {
  last_ = p;
  dragging_ = true;
}

void PanSurface::OnPointerDrag(glm::vec2 p) {
  if (!dragging_) return;
  drag_ += p - last_;
  last_ = p;
}

void PanSurface::OnPointerUp(glm::vec2 p) {
  // Counts the movement since the last drag event before the drag ends.
  OnPointerDrag(p);
  dragging_ = false;
}

// A dy of 160 takes two notches off the sum.
bool PanSurface::OnWheel(float dy) {
  // The presenter's dy is positive when the wheel turns towards the player.
  wheel_ -= dy / kNotch;
  return true;
}

void PanSurface::OnHide() {
  dragging_ = false;
  drag_ = {0.0f, 0.0f};
  wheel_ = 0.0f;
}

glm::vec2 PanSurface::TakeDrag() {
  const glm::vec2 d = drag_;
  drag_ = {0.0f, 0.0f};
  return d;
}

float PanSurface::TakeWheel() {
  const float w = wheel_;
  wheel_ = 0.0f;
  return w;
}

PanSurface& PanSurface::Build(Node& parent) {
  Node& n = parent.AddChild("PanSurface");
  n.Add<Rect>().stretch = true;
  return n.Add<PanSurface>();
}
