#include "battle/MoveAuto.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <glm/geometric.hpp>

#include "battle/ChaAttack.h"
#include "battle/UnitAgent.h"
#include "platform/anim/Animator.h"
#include "platform/core/Node.h"
#include "platform/core/Transform.h"

namespace {

constexpr double kDegreesPerRadian = 57.29578;
constexpr float kFacing = 0.1f;  // degrees: a unit this close to facing its target stops turning

// The cosine of the angle (clamped to [-1, 1]), or nothing for a zero-length vector.
std::optional<double> CosineBetween(const glm::vec3& d, const glm::vec3& forward) {
  const double lengths = static_cast<double>(glm::length(d)) * glm::length(forward);
  if (lengths < 1e-15) return std::nullopt;
  return std::clamp(static_cast<double>(glm::dot(d, forward)) / lengths, -1.0, 1.0);
}

float Degrees(double cosine) { return static_cast<float>(std::acos(cosine) * kDegreesPerRadian); }

}  // namespace

// A standing unit asks every step and mostly faces its target already: the cosines a
// thousandth of the angle either side of the limit settle it, and only between them is the
// arc cosine needed.
bool Facing(const glm::vec3& d, const glm::vec3& forward) {
  static const double surelyFacing = std::cos(static_cast<double>(kFacing) * 0.999 / kDegreesPerRadian);
  static const double surelyNot = std::cos(static_cast<double>(kFacing) * 1.001 / kDegreesPerRadian);
  const std::optional<double> cosine = CosineBetween(d, forward);
  if (!cosine || *cosine > surelyFacing) return true;
  if (*cosine < surelyNot) return false;
  return Degrees(*cosine) < kFacing;
}

float AngleBetween(const glm::vec3& d, const glm::vec3& forward) {
  const std::optional<double> cosine = CosineBetween(d, forward);
  return cosine ? Degrees(*cosine) : 0.0f;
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
      SetRun(false);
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
    // Mostly the target is the one already walked to: the routine would end at once, and
    // starting it costs a coroutine frame from the heap for every unit twice a second.
    if (chaCtl->goTarget != currentTarget) StartRoutine(切换目标防止跳动());
  }
  ChaCtl* target = chaCtl->goTarget.Get();
  if (!target) return;
  const ChaAttack* self = chaCtl->chaAttack;
  const float reach = self && self->dataCha ? self->dataCha->attackDistance : 0.0f;
  // Nothing below moves either unit before the turn: the turn takes the same positions.
  const glm::vec3 toTarget = target->Position() - chaCtl->Position();
  if (glm::length(toTarget) <= reach) {
    SetRun(false);
    if (agent) {
      agent->SetEnabled(false);
      agent->SetObstacleEnabled(true);
    }
    TurnTowards(toTarget);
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
  SetRun(true);
}

void MoveAuto::SetRun(bool run) {
  if (!animator) return;
  if (animator->Controller() != runFor_) {
    runFor_ = animator->Controller();
    runNumber_ = animator->NumberOf("Run");
  }
  if (runNumber_ >= 0)
    animator->SetBoolNumbered(runNumber_, run);
  else
    animator->SetBool("Run", run);
}

void MoveAuto::缓慢转身(const ChaCtl& goTarget) { TurnTowards(goTarget.Position() - chaCtl->Position()); }

void MoveAuto::TurnTowards(const glm::vec3& d) {
  // A standing unit that faces a standing target asks the same question every step.
  glm::quat& rotation = node().rotation;
  if (faced_ && std::memcmp(&d, &facedTo_, sizeof d) == 0 && std::memcmp(&rotation, &facedWith_, sizeof rotation) == 0)
    return;
  faced_ = Facing(d, Transform::Forward(rotation));
  if (faced_) {
    facedTo_ = d;
    facedWith_ = rotation;
    return;
  }
  node().rotation = Transform::Slerp(node().rotation, Transform::LookRotation(d, Transform::kUp), 0.05f);
}
