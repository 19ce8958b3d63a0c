#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "platform/core/Node.h"

namespace Transform {

namespace {
constexpr float kEpsilon = 1e-6f;
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  float len = glm::length(forward);
  if (!(len > kEpsilon)) return glm::quat(1, 0, 0, 0);
  glm::vec3 f = forward / len;
  glm::vec3 r = glm::cross(up, f);
  if (glm::length(r) < kEpsilon) {
    // Looking along the up direction: any right at a right angle to forward will do; take
    // the one that keeps the world's x where it can.
    r = glm::cross(std::abs(f.z) < 0.9f ? kForward : kRight, f);
    if (glm::dot(r, kRight) < 0.0f) r = -r;
  }
  r = glm::normalize(r);
  glm::vec3 u = glm::cross(f, r);
  glm::mat3 basis(r, u, f);  // columns: where x, y and z go
  return glm::normalize(glm::quat_cast(basis));
}

glm::quat Slerp(const glm::quat& from, const glm::quat& to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  glm::quat b = to;
  if (glm::dot(from, b) < 0.0f) b = -b;  // q and -q are the same rotation: take the short way
  return glm::normalize(glm::slerp(from, b, t));
}

float Angle(const glm::quat& a, const glm::quat& b) {
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle < 1e-4f) return to;
  float t = std::min(1.0f, maxDegrees / angle);
  if (t >= 1.0f) return to;
  // Below zero turns away; glm's slerp extrapolates, bounded here by the opposite side.
  t = std::max(t, -(180.0f - angle) / angle);
  glm::quat b = to;
  if (glm::dot(from, b) < 0.0f) b = -b;
  return glm::normalize(glm::slerp(from, b, t));
}

}  // namespace Transform

// --- Node's world transform ---------------------------------------------------------------

glm::mat4 Node::LocalMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
  m *= glm::mat4_cast(rotation);
  return glm::scale(m, scale);
}

glm::mat4 Node::WorldMatrix() const {
  glm::mat4 m = LocalMatrix();
  for (const Node* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
  return m;
}

glm::vec3 Node::WorldPosition() const {
  if (!parent_) return position;
  return glm::vec3(parent_->WorldMatrix() * glm::vec4(position, 1.0f));
}

glm::quat Node::WorldRotation() const {
  glm::quat q = rotation;
  for (const Node* p = parent_; p; p = p->parent_) q = p->rotation * q;
  return glm::normalize(q);
}

void Node::SetWorldPosition(glm::vec3 p) {
  if (!parent_) {
    position = p;
    return;
  }
  position = glm::vec3(glm::inverse(parent_->WorldMatrix()) * glm::vec4(p, 1.0f));
}

void Node::SetWorldRotation(const glm::quat& q) {
  rotation = parent_ ? glm::normalize(glm::inverse(parent_->WorldRotation()) * q) : q;
}

glm::vec3 Node::TransformPoint(glm::vec3 local) const { return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f)); }

glm::vec3 Node::InverseTransformPoint(glm::vec3 world) const {
  return glm::vec3(glm::inverse(WorldMatrix()) * glm::vec4(world, 1.0f));
}

glm::vec3 Node::TransformDirection(glm::vec3 local) const { return WorldRotation() * local; }

void Node::Translate(glm::vec3 localDelta) { position += rotation * localDelta; }
