#include "platform/core/Transform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {

// At the origin, unturned and unscaled, with the quaternion's zeros positive (a -0 there
// leaves -0 entries): such a node's matrix is the identity to the bit, and so is any product
// of them, which makes the matrix walk through a chain of them needless.
bool AtRest(const Node& n) {
  // Group nodes hold exactly the values they were made with: their bytes are compared first,
  // a few word compares instead of ten float ones; a -0 in the position is still at rest.
  static const glm::vec3 kOrigin(0.0f), kUnscaled(1.0f);
  static const glm::quat kUnturned(1.0f, 0.0f, 0.0f, 0.0f);
  if (std::memcmp(&n.position, &kOrigin, sizeof kOrigin) == 0 && std::memcmp(&n.rotation, &kUnturned, sizeof kUnturned) == 0 &&
      std::memcmp(&n.scale, &kUnscaled, sizeof kUnscaled) == 0)
    return true;
  const glm::quat& q = n.rotation;
  return n.position == glm::vec3(0.0f) && n.scale == glm::vec3(1.0f) && q.w == 1.0f &&
         std::bit_cast<std::uint32_t>(q.x) == 0 && std::bit_cast<std::uint32_t>(q.y) == 0 &&
         std::bit_cast<std::uint32_t>(q.z) == 0;
}

bool AllAtRest(const Node* n) {
  for (; n; n = n->parent())
    if (!AtRest(*n)) return false;
  return true;
}

// Applied exactly as a walked matrix would be, so the numbers are the same to the last bit.
const glm::mat4 kIdentity(1.0f);
const glm::mat4& IdentityInverse() {
  static const glm::mat4 inverse = glm::inverse(kIdentity);
  return inverse;
}

}  // namespace

glm::mat4 Node::WorldMatrix() const {
  glm::mat4 m = LocalMatrix();
  // A parent at rest has the identity for its matrix, bit for bit: the product is the same
  // without building it.
  for (const Node* p = parent_; p; p = p->parent_) m = (AtRest(*p) ? kIdentity : p->LocalMatrix()) * m;
  return m;
}

glm::vec3 Node::WorldPosition() const {
  if (!parent_) return position;
  // Units and effects hang under group nodes at rest: the common case skips the walk.
  if (AllAtRest(parent_)) return glm::vec3(kIdentity * glm::vec4(position, 1.0f));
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
  const glm::mat4 inverse = AllAtRest(parent_) ? IdentityInverse() : glm::inverse(parent_->WorldMatrix());
  position = glm::vec3(inverse * glm::vec4(p, 1.0f));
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
