/*
 * Passes walking and obstacle calls on to the node's NavAgent and NavObstacle once OnCreate has
 * found them, and answers from its own fields before that or when they are absent. OnCreate hands
 * over the on/off states set so far and the public tuning values; later changes to those fields
 * are not passed on here.
 */
#include "battle/UnitAgent.h"

#include <glm/geometric.hpp>

#include "platform/core/Node.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavObstacle.h"

void UnitAgent::SetEnabled(bool on) {
  if (nav_) return nav_->SetEnabled(on);
  agentOn_ = on;
  if (!on) velocity_ = glm::vec3(0.0f);
}

bool UnitAgent::Enabled() const { return nav_ ? nav_->Enabled() : agentOn_; }

void UnitAgent::SetObstacleEnabled(bool on) {
  if (obstacle_) return obstacle_->SetEnabled(on);
  obstacleOn_ = on;
}

bool UnitAgent::ObstacleEnabled() const { return obstacle_ ? obstacle_->Enabled() : obstacleOn_; }

void UnitAgent::SetDestination(const glm::vec3& p) {
  if (nav_) return nav_->SetDestination(p);
  destination_ = p;
}

glm::vec3 UnitAgent::Velocity() const { return nav_ ? nav_->Velocity() : velocity_; }

void UnitAgent::FaceVelocity(float dt) {
  if (!Enabled()) return;
  glm::vec3 v = Velocity();
  v.y = 0.0f;
  // Below 0.1 units per second (0.1 squared is 0.01) the heading is kept, as a near-zero vector
  // gives no usable direction.
  if (glm::dot(v, v) < 0.01f) return;
  Node& n = node();
  n.rotation = Transform::RotateTowards(n.rotation, Transform::LookRotation(v), 540.0f * dt);
}

void UnitAgent::OnCreate() {
  nav_ = node().Get<NavAgent>();
  obstacle_ = node().Get<NavObstacle>();
  if (nav_) {
    nav_->speed = speed;
    nav_->radius = radius;
    nav_->acceleration = acceleration;
    nav_->stoppingDistance = stoppingDistance;
    nav_->SetEnabled(agentOn_);
  }
  if (obstacle_) {
    obstacle_->radius = radius;
    obstacle_->SetEnabled(obstacleOn_);
  }
}
