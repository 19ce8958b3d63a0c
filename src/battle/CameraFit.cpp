/*
 * Computes camera positions from points, an orientation and a view shape, with no state of its
 * own. FitEye solves for the eye and InView tests a given one; both take their limits from Slopes,
 * so they agree on what the margin leaves free. GroundPoint and EyeFor convert between an eye and
 * the point it looks at.
 */
#include "battle/CameraFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/core/Transform.h"

namespace {

// Tangents of the half-angles that a shape keeps inside its margin: across, up.
glm::vec2 Slopes(const ViewShape& shape) {
  // The margin shrinks the tangent, not the angle: 60 degrees with margin 0.1 gives ky = 0.577 *
  // 0.9 = 0.52, and at 16:9 kx = 0.92. The clamps keep both slopes above zero, which FitEye needs
  // to divide by them.
  const float keep = 1.0f - std::clamp(shape.margin, 0.0f, 0.9f);
  const float ky = std::tan(glm::radians(std::clamp(shape.fieldOfView, 1.0f, 179.0f)) * 0.5f) * keep;
  return {ky * std::max(shape.aspect, 1e-3f), ky};
}

}  // namespace

bool InView(const glm::vec3& eye, const glm::quat& rotation, const ViewShape& shape, std::span<const glm::vec3> points) {
  const glm::vec3 r = Transform::Right(rotation), u = Transform::Up(rotation), f = Transform::Forward(rotation);
  const glm::vec2 k = Slopes(shape);
  for (const glm::vec3& p : points) {
    const glm::vec3 d = p - eye;
    const float z = glm::dot(f, d);
    // Written as !(z > 0) so that points beside or behind the eye fail, and a NaN depth too.
    if (!(z > 0.0f) || std::abs(glm::dot(r, d)) > k.x * z || std::abs(glm::dot(u, d)) > k.y * z) return false;
  }
  return true;
}

std::optional<glm::vec3> FitEye(const glm::quat& rotation, const ViewShape& shape, std::span<const glm::vec3> points) {
  if (points.empty()) return std::nullopt;
  const glm::vec3 r = Transform::Right(rotation), u = Transform::Up(rotation), f = Transform::Forward(rotation);
  const glm::vec2 k = Slopes(shape);
  const float kx = k.x, ky = k.y;
  // With eye = a r + b u + c f: x <= kx z reads  a - kx c >= r.p - kx f.p, and so on.
  constexpr float kLow = -std::numeric_limits<float>::infinity();
  float right = kLow, left = kLow, top = kLow, bottom = kLow;
  for (const glm::vec3& p : points) {
    const float x = glm::dot(r, p), y = glm::dot(u, p), z = glm::dot(f, p);
    right = std::max(right, x - kx * z);
    left = std::max(left, -x - kx * z);
    top = std::max(top, y - ky * z);
    bottom = std::max(bottom, -y - ky * z);
  }
  const float a = (right - left) * 0.5f, b = (top - bottom) * 0.5f;
  // Adding each pair of opposite limits cancels a or b and leaves a bound on c alone; the smaller
  // c is further back and satisfies both axes. With points at x = -1 and 1, z = 0 and kx = 0.5,
  // right and left are both 1, so a = 0 and the across axis asks for c = -2.
  const float c = std::min(-(right + left) / (2.0f * kx), -(top + bottom) / (2.0f * ky));
  return a * r + b * u + c * f;
}

std::optional<glm::vec3> GroundPoint(const glm::vec3& eye, const glm::quat& rotation) {
  const glm::vec3 f = Transform::Forward(rotation);
  // A level or rising view has no ground point ahead, and a nearly level one would put it
  // extremely far away.
  if (f.y > -1e-4f) return std::nullopt;
  return eye + f * (-eye.y / f.y);
}

glm::vec3 EyeFor(const glm::vec3& look, const glm::quat& rotation, float distance) {
  return look - Transform::Forward(rotation) * distance;
}

glm::vec3 Clamp(const glm::vec3& look, const GroundBounds& bounds) {
  // The bounds are flat, so their y limits the world's z; the height of the look point passes
  // through unchanged.
  return {std::clamp(look.x, bounds.min.x, bounds.max.x), look.y, std::clamp(look.z, bounds.min.y, bounds.max.y)};
}
