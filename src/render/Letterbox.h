// How the 1920x1080 reference space sits in a window: scaled uniformly to fit and centred,
// with bars on the sides that do not match the aspect. Window coordinates are the OS's
// (SDL window points, origin top left).
#pragma once

#include <glm/vec2.hpp>

#include "platform/ui/Widgets.h"

struct Letterbox {
  float scale = 1.0f;  // window units per reference unit
  float offsetX = 0.0f;
  float offsetY = 0.0f;

  // A window of any size, even a minimised one reported as 0x0, gets a usable mapping.
  static Letterbox Fit(float windowWidth, float windowHeight);

  glm::vec2 ToWindow(glm::vec2 reference) const { return {reference.x * scale + offsetX, reference.y * scale + offsetY}; }
  glm::vec2 ToReference(glm::vec2 window) const {
    return {(window.x - offsetX) / scale, (window.y - offsetY) / scale};
  }
  ScreenRect ToWindowRect(const ScreenRect& r) const {
    return {r.x * scale + offsetX, r.y * scale + offsetY, r.w * scale, r.h * scale};
  }
  // The part of the window that shows the reference space.
  ScreenRect Viewport() const { return ToWindowRect({0, 0, kReferenceWidth, kReferenceHeight}); }
};
