// A camera: where the world is seen from. Its node's world position and rotation place it
// (it looks along its node's forward, +z, with its node's up); the projection is
// perspective with a vertical field of view.
//
// Screen points are in the UI's 1920x1080 reference space (origin top left, y down), so a
// widget placed at WorldToScreen(p) sits over p as the world pass draws it: the world pass
// fills the same letterboxed 16:9 area as the widgets.
//
//   Node& cam = world.CreateRoot("Main Camera");
//   cam.position = {0, 18, -10};
//   cam.rotation = Transform::LookRotation(glm::vec3{0, 0, 0} - cam.position);
//   cam.Add<Camera>();
//   Camera::Main(world)->WorldToScreen({0, 0, 0});   // -> (960, 540)
#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

class World;

class Camera : public Component {
  LEGIONS_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees [Limit: 1..179]
  float nearClip = 0.3f;      // world units [Limit: > 0]
  float farClip = 500.0f;     // world units [Limit: > nearClip]
  // Moves the eye away from its node, in world units, without moving the node: a framing
  // of the view that the rules placing the node do not see (they read the node).
  glm::vec3 eyeShift{0.0f};

  // The first camera of the world that is created, not destroyed and shown; nullptr when
  // there is none.
  static Camera* Main(const World& world);

  glm::mat4 View() const;
  // Maps view space (x right, y up, z forward) to clip space; depth -1 at near, 1 at far.
  glm::mat4 Projection(float aspect) const;
  glm::mat4 ViewProjection(float aspect) const { return Projection(aspect) * View(); }

  // The point in reference space where `world` appears; nullopt when it is not in front
  // of the camera (behind it, or at its eye). Points in front but outside the view give
  // coordinates outside 0..1920 x 0..1080.
  std::optional<glm::vec2> WorldToScreen(glm::vec3 world) const;
  // How far in front of the camera a point is, along its forward (negative: behind).
  float Depth(glm::vec3 world) const;

  glm::vec3 Position() const;
  glm::vec3 Forward() const;

  void Reflect(Fields& f) override { f("fieldOfView", fieldOfView)("nearClip", nearClip)("farClip", farClip); }

  ~Camera() override;
  void OnCreate() override;
  void OnDestroy() override;

 private:
  bool registered_ = false;
};
