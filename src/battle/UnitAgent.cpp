#include "battle/UnitAgent.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/Node.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavObstacle.h"

namespace {
constexpr float kCell = 2.0f;
constexpr int kCols = 64, kRows = 40;  // 128 x 80 arena units of cells
constexpr float kOriginX = -64.0f, kOriginZ = -36.0f;

int CellOf(const glm::vec3& p) {
  int cx = std::clamp(static_cast<int>(std::floor((p.x - kOriginX) / kCell)), 0, kCols - 1);
  int cz = std::clamp(static_cast<int>(std::floor((p.z - kOriginZ) / kCell)), 0, kRows - 1);
  return cz * kCols + cx;
}
}  // namespace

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
  if (nav_) return;
  crowd_ = world().Service<BattleCrowd>();
  if (crowd_) crowd_->agents_.push_back(this);
}

void UnitAgent::OnDestroy() {
  if (!crowd_) return;
  auto& list = crowd_->agents_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) *it = nullptr;
  crowd_ = nullptr;
}

BattleCrowd& BattleCrowd::Install(World& world) {
  Node& n = world.CreateRoot("BattleCrowd");
  auto& crowd = n.Add<BattleCrowd>();
  world.Provide<BattleCrowd>(&crowd);
  return crowd;
}

void BattleCrowd::OnDestroy() {
  for (UnitAgent* a : agents_)
    if (a) a->crowd_ = nullptr;
  agents_.clear();
  if (world().Service<BattleCrowd>() == this) world().Provide<BattleCrowd>(nullptr);
}

std::size_t BattleCrowd::AgentCount() const {
  return static_cast<std::size_t>(std::count_if(agents_.begin(), agents_.end(), [](UnitAgent* a) { return a; }));
}

void BattleCrowd::Rebuild() {
  agents_.erase(std::remove(agents_.begin(), agents_.end(), nullptr), agents_.end());
  bodies_.clear();
  for (UnitAgent* a : agents_)
    if (a->Alive() && (a->agentOn_ || a->obstacleOn_)) bodies_.push_back({a, a->node().position});
  cellStart_.assign(kCols * kRows + 1, 0);
  for (const Body& b : bodies_) ++cellStart_[CellOf(b.p) + 1];
  for (int i = 0; i < kCols * kRows; ++i) cellStart_[i + 1] += cellStart_[i];
  cellItems_.assign(bodies_.size(), 0);
  std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (int i = 0; i < static_cast<int>(bodies_.size()); ++i) cellItems_[fill[CellOf(bodies_[i].p)]++] = i;
}

void BattleCrowd::Step(float dt) {
  if (dt <= 0.0f) return;
  Rebuild();
  // Neighbours of a body within `reach`, in a stable order (cell by cell, creation order within).
  auto forNeighbours = [&](const glm::vec3& p, float reach, auto&& fn) {
    const int x0 = std::clamp(static_cast<int>(std::floor((p.x - reach - kOriginX) / kCell)), 0, kCols - 1);
    const int x1 = std::clamp(static_cast<int>(std::floor((p.x + reach - kOriginX) / kCell)), 0, kCols - 1);
    const int z0 = std::clamp(static_cast<int>(std::floor((p.z - reach - kOriginZ) / kCell)), 0, kRows - 1);
    const int z1 = std::clamp(static_cast<int>(std::floor((p.z + reach - kOriginZ) / kCell)), 0, kRows - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const int c = z * kCols + x;
        for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) fn(cellItems_[k]);
      }
  };

  // Desired velocities: towards the destination, sidestepping standing units ahead.
  std::vector<glm::vec3> next(bodies_.size(), glm::vec3(0.0f));
  for (int i = 0; i < static_cast<int>(bodies_.size()); ++i) {
    UnitAgent& a = *bodies_[i].agent;
    if (!a.agentOn_) continue;
    glm::vec3 want(0.0f);
    if (a.destination_) {
      glm::vec3 to = *a.destination_ - bodies_[i].p;
      to.y = 0.0f;
      const float d = glm::length(to);
      if (d > a.stoppingDistance) {
        const glm::vec3 dir = to / d;
        const float slow = std::min(1.0f, d / std::max(a.stoppingDistance + 0.5f, 0.01f));
        want = dir * a.speed * slow;
        // Go round standing units in the way: steer to the side that they are not on.
        glm::vec3 side(0.0f);
        forNeighbours(bodies_[i].p, 2.0f, [&](int j) {
          if (j == i || !bodies_[j].agent->obstacleOn_) return;
          glm::vec3 off = bodies_[j].p - bodies_[i].p;
          off.y = 0.0f;
          const float along = glm::dot(off, dir);
          const float clear = a.radius + bodies_[j].agent->radius + 0.2f;
          if (along <= 0.0f || along > std::min(d, 2.0f)) return;
          const glm::vec3 lateral = off - dir * along;
          const float miss = glm::length(lateral);
          if (miss >= clear) return;
          const glm::vec3 away = miss > 1e-4f ? -lateral / miss : glm::vec3(dir.z, 0.0f, -dir.x);
          side += away * (clear - miss) / clear;
        });
        if (glm::dot(side, side) > 0.0f) want = glm::normalize(dir + side * 1.5f) * glm::length(want);
      }
    }
    glm::vec3 dv = want - a.velocity_;
    const float maxDv = a.acceleration * dt;
    const float len = glm::length(dv);
    if (len > maxDv) dv *= maxDv / len;
    next[i] = a.velocity_ + dv;
  }

  // Move, then push overlapping units apart: walkers yield to standing units entirely and
  // share the push with other walkers.
  for (int i = 0; i < static_cast<int>(bodies_.size()); ++i) {
    UnitAgent& a = *bodies_[i].agent;
    if (!a.agentOn_) continue;
    a.velocity_ = next[i];
    bodies_[i].p += a.velocity_ * dt;
  }
  for (int i = 0; i < static_cast<int>(bodies_.size()); ++i) {
    UnitAgent& a = *bodies_[i].agent;
    if (!a.agentOn_) continue;
    glm::vec3 push(0.0f);
    forNeighbours(bodies_[i].p, 1.2f, [&](int j) {
      if (j == i) return;
      const UnitAgent& b = *bodies_[j].agent;
      glm::vec3 off = bodies_[i].p - bodies_[j].p;
      off.y = 0.0f;
      const float minD = a.radius + b.radius;
      const float d2 = glm::dot(off, off);
      if (d2 >= minD * minD) return;
      const float d = std::sqrt(d2);
      // Units exactly on top of each other part along a direction fixed by their order.
      const glm::vec3 n = d > 1e-4f ? off / d : (i < j ? glm::vec3(1, 0, 0) : glm::vec3(-1, 0, 0));
      push += n * (minD - d) * (b.agentOn_ ? 0.5f : 1.0f);
    });
    bodies_[i].p += push;
  }
  for (Body& b : bodies_) {
    UnitAgent& a = *b.agent;
    if (!a.agentOn_) continue;
    b.p.x = std::clamp(b.p.x, minX, maxX);
    b.p.z = std::clamp(b.p.z, minZ, maxZ);
    b.p.y = 0.0f;
    a.node().position = b.p;
  }
}
