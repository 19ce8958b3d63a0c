#include "battle/MoveAuto.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "battle/ChaAttack.h"
#include "battle/UnitAgent.h"
#include "platform/anim/Animator.h"
#include "platform/core/Node.h"
#include "platform/core/Transform.h"

float AngleBetween(const glm::vec3& d, const glm::vec3& forward) {
  const double lengths = static_cast<double>(glm::length(d)) * glm::length(forward);
  if (lengths < 1e-15) return 0.0f;
  const double cosine = std::clamp(static_cast<double>(glm::dot(d, forward)) / lengths, -1.0, 1.0);
  return static_cast<float>(std::acos(cosine) * 57.29578);
}

void MoveAuto::OnCreate() {
  chaCtl = node().Get<ChaCtl>();
  animator = node().Get<Animator>();
  agent = node().Get<UnitAgent>();
}

void MoveAuto::OnFrame(float dt) {
  if (!enabled || !chaCtl || chaCtl->isDeath) return;
  if (agent) agent->FaceVelocity(dt);
  if (chaCtl->listGo军队->empty()) {
    if (animator) {
      animator->SetBool("Run", false);
      animator->SetBool("Victory", true);
    }
    if (agent) {
      agent->SetEnabled(false);
      agent->SetObstacleEnabled(true);
    }
    return;
  }
  findTime += dt;
  attackTime += dt;
  if (findTime >= kFindInterval) {
    findTime = 0.0f;
    chaCtl->goTarget = chaCtl->NearestOpponent();
    StartRoutine(切换目标防止跳动());
  }
  ChaCtl* target = chaCtl->goTarget.Get();
  if (!target) return;
  const ChaAttack* self = chaCtl->chaAttack;
  const float reach = self && self->dataCha ? self->dataCha->attackDistance : 0.0f;
  if (glm::distance(chaCtl->Position(), target->Position()) <= reach) {
    if (animator) animator->SetBool("Run", false);
    if (agent) {
      agent->SetEnabled(false);
      agent->SetObstacleEnabled(true);
    }
    缓慢转身(*target);
    if (self && self->dataCha && attackTime >= self->dataCha->attackSpeed) {
      attackTime = 0.0f;
      chaCtl->chaAttack->Attack总逻辑();
    }
  } else {
    currentTarget.Reset();
  }
}

Routine MoveAuto::切换目标防止跳动() {
  if (chaCtl->goTarget == currentTarget) co_return;
  if (agent && !agent->Enabled()) {
    agent->SetObstacleEnabled(false);
    co_await wait(kHandOver);
    // A unit killed during the pause stays out of the crowd.
    if (chaCtl->isDeath || agent->ObstacleEnabled()) {
      currentTarget = chaCtl->goTarget;
      co_return;
    }
    agent->SetEnabled(true);
    if (!chaCtl->goTarget) {
      currentTarget = chaCtl->goTarget;
      co_return;
    }
  } else if (!chaCtl->goTarget || !agent) {
    currentTarget = chaCtl->goTarget;
    co_return;
  }
  Walk();
  currentTarget = chaCtl->goTarget;
}

void MoveAuto::Walk() {
  ChaCtl* target = chaCtl->goTarget.Get();
  if (!target || !chaCtl->isCanMove) return;
  agent->SetDestination(target->Position());
  if (animator) animator->SetBool("Run", true);
}

void MoveAuto::缓慢转身(const ChaCtl& goTarget) {
  glm::vec3 d = goTarget.Position() - chaCtl->Position();
  if (AngleBetween(d, Transform::Forward(node().rotation)) < 0.1f) return;
  node().rotation = Transform::Slerp(node().rotation, Transform::LookRotation(d, Transform::kUp), 0.05f);
}
