/*
 * Fits the reference space by the smaller axis ratio: a 1920x1200 window gives scale 1 and 60-unit
 * bars above and below.
 */
#include "render/Letterbox.h"

#include <algorithm>

Letterbox Letterbox::Fit(float windowWidth, float windowHeight) {
  const float w = std::max(windowWidth, 1.0f);
  const float h = std::max(windowHeight, 1.0f);
  Letterbox lb;
  lb.scale = std::min(w / kReferenceWidth, h / kReferenceHeight);
  lb.offsetX = (w - kReferenceWidth * lb.scale) * 0.5f;
  lb.offsetY = (h - kReferenceHeight * lb.scale) * 0.5f;
  return lb;
}
