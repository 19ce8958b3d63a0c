/*
 * Keeps cameras in a registry from creation to destruction and picks the first usable one as the
 * main camera. View and projection are rebuilt from the node and the fields on each call, so
 * nothing cached can go stale. Projecting a point to the screen chains both matrices, then divides
 * by depth.
 */
#include "platform/scene/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Node.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Widgets.h"

Camera* Camera::Main(const World& world) {
  for (Camera* c : Registry<Camera>::All(world)) {
    const Node& n = c->node();
    if (&n.world() == &world && c->Alive() && !n.Destroyed() && n.ActiveInHierarchy()) return c;
  }
  return nullptr;
}

void Camera::OnCreate() {
  Registry<Camera>::Add(world(), this);
  registered_ = true;
}

// OnDestroy may already have run; registered_ makes the second call do nothing, without touching
// world().
Camera::~Camera() { Camera::OnDestroy(); }

void Camera::OnDestroy() {
  if (registered_) Registry<Camera>::Remove(world(), this);
  registered_ = false;
}

glm::vec3 Camera::Position() const { return node().WorldPosition() + eyeShift; }
glm::vec3 Camera::Forward() const { return Transform::Forward(node().WorldRotation()); }

glm::mat4 Camera::View() const {
  const glm::quat q = node().WorldRotation();
  const glm::vec3 eye = Position();
  // The rows are the camera's axes in world space: view x = right, y = up, z = forward.
  const glm::vec3 r = Transform::Right(q), u = Transform::Up(q), f = Transform::Forward(q);
  glm::mat4 v(1.0f);
  // glm indexes column first, so v[3] is the translation; the negated dot products bring the eye
  // to the origin.
  v[0][0] = r.x, v[1][0] = r.y, v[2][0] = r.z, v[3][0] = -glm::dot(r, eye);
  v[0][1] = u.x, v[1][1] = u.y, v[2][1] = u.z, v[3][1] = -glm::dot(u, eye);
  v[0][2] = f.x, v[1][2] = f.y, v[2][2] = f.z, v[3][2] = -glm::dot(f, eye);
  return v;
}

glm::mat4 Camera::Projection(float aspect) const {
  const float fov = glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f));
  const float n = std::max(nearClip, 1e-4f);
  // Keeps far beyond near, since the projection divides by their difference: near 0.3 gives at
  // least 0.3003.
  const float f = std::max(farClip, n * 1.001f);
  return glm::perspectiveLH_NO(fov, aspect > 0.0f ? aspect : 1.0f, n, f);
}

float Camera::Depth(glm::vec3 world) const { return glm::dot(world - Position(), Forward()); }

std::optional<glm::vec2> Camera::WorldToScreen(glm::vec3 world) const {
  const glm::vec4 clip = ViewProjection(kReferenceWidth / kReferenceHeight) * glm::vec4(world, 1.0f);
  // Written as a negation so that a NaN depth is rejected too.
  if (!(clip.w > 1e-6f)) return std::nullopt;  // w is the depth in front of the eye
  const float x = clip.x / clip.w, y = clip.y / clip.w;
  // Maps -1..1 to pixels with y flipped: (0.5, 0.5) lands at (1440, 270).
  return glm::vec2{(x * 0.5f + 0.5f) * kReferenceWidth, (0.5f - y * 0.5f) * kReferenceHeight};
}
