// Where an overview camera stands so that a set of points fills its view: the numbers of
// the auto-framed battle view, apart from the component that eases the camera there.
//
// The camera keeps its orientation; only its eye moves. For a view whose half-angles have
// tangents kx (across) and ky (up), a point p is inside when |x| <= kx z and |y| <= ky z in
// view space. Each of the four inequalities is linear in the eye, so the nearest eye that
// keeps every point inside follows from the four extreme points alone: centred on both axes,
// and as far back as the tighter axis needs.
#pragma once

#include <optional>
#include <span>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

struct ViewShape {
  float fieldOfView = 60.0f;       // vertical, degrees
  float aspect = 16.0f / 9.0f;     // width / height
  float margin = 0.1f;             // share of each half of the view kept free at its edges [0, 0.9]
};

// The eye from which every point is inside the view, looking along `rotation`; nullopt
// when there are no points.
std::optional<glm::vec3> FitEye(const glm::quat& rotation, const ViewShape& shape, std::span<const glm::vec3> points);

// Whether every point is inside the view from `eye` (within the shape's margin).
bool InView(const glm::vec3& eye, const glm::quat& rotation, const ViewShape& shape, std::span<const glm::vec3> points);

// Where the line of sight from `eye` along `rotation` meets the ground (y = 0); nullopt
// when it does not look down.
std::optional<glm::vec3> GroundPoint(const glm::vec3& eye, const glm::quat& rotation);

// Ground rectangle that a look point is held to.
struct GroundBounds {
  glm::vec2 min{-40.0f, -20.0f};  // x, z
  glm::vec2 max{40.0f, 30.0f};
};

// The eye that looks along `rotation` at `look` (on the ground) from `distance` away.
glm::vec3 EyeFor(const glm::vec3& look, const glm::quat& rotation, float distance);
glm::vec3 Clamp(const glm::vec3& look, const GroundBounds& bounds);
