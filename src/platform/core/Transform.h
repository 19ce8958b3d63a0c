// Rotation helpers for node transforms.
//
// Axes: x right, y up, z forward. A node's forward is its rotation applied to +z, so a
// unit at the origin that faces +z looks "into" the arena the way the battle camera does.
// This is a left-handed frame: viewed from behind a node that faces +z, +x is on the right.
// The renderer builds its view and projection in the same frame, so nothing is mirrored.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Transform {

inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};

// The rotation whose forward is `forward` and whose up is as close to `up` as it can be.
// A zero forward gives the identity; a forward parallel to `up` keeps the forward and
// picks another up, so a look straight down still works.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = kUp);

// Spherical interpolation along the shorter arc; t is clamped to [0, 1].
glm::quat Slerp(const glm::quat& from, const glm::quat& to, float t);

// The angle between two rotations, in degrees (0..180).
float Angle(const glm::quat& a, const glm::quat& b);

// Turns `from` towards `to` by at most maxDegrees; reaches `to` exactly when it is closer.
// A negative step turns away, never further than the opposite rotation.
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);

// The axes of a rotation.
inline glm::vec3 Forward(const glm::quat& q) { return q * kForward; }
inline glm::vec3 Up(const glm::quat& q) { return q * kUp; }
inline glm::vec3 Right(const glm::quat& q) { return q * kRight; }

}  // namespace Transform
