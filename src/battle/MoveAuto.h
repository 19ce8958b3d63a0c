// AI movement: every half second the unit re-targets the nearest living opponent; out of
// reach it walks there, within reach it stands, turns slowly to the target and attacks
// whenever its attack interval has passed. With no opponents left it strikes its victory pose.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "battle/ChaCtl.h"
#include "platform/core/Component.h"

class AnimatorController;

class MoveAuto : public Component {
  LEGIONS_COMPONENT(MoveAuto)
 public:
  static constexpr float kFindInterval = 0.5f;
  static constexpr float kHandOver = 0.01f;  // obstacle off, then the agent on this much later

  bool enabled = true;  // off for the general the player steers
  ChaCtl* chaCtl = nullptr;
  Animator* animator = nullptr;
  UnitAgent* agent = nullptr;
  UnitRef currentTarget;
  float findTime = 0.0f;
  float attackTime = 0.0f;

  void OnCreate() override;
  void OnFrame(float dt) override;
  Routine 切换目标防止跳动();
  void 缓慢转身(const ChaCtl& goTarget);
  void Reflect(Fields& f) override { f("enabled", enabled)("findTime", findTime)("attackTime", attackTime); }

 private:
  void Walk();
  void TurnTowards(const glm::vec3& toTarget);
  // "Run" on the animator: a standing unit sets it every step, by its number once found.
  void SetRun(bool run);
  const AnimatorController* runFor_ = nullptr;
  int runNumber_ = -1;
  // The last turn found the unit facing d with this rotation: the same bits face again.
  bool faced_ = false;
  glm::vec3 facedTo_{0.0f};
  glm::quat facedWith_{1.0f, 0.0f, 0.0f, 0.0f};
};

// The angle in degrees between a direction and a forward (0 for zero-length vectors).
float AngleBetween(const glm::vec3& d, const glm::vec3& forward);
// Whether a unit looking along forward faces d closely enough to stop turning: exactly
// AngleBetween(d, forward) < 0.1, mostly without the arc cosine.
bool Facing(const glm::vec3& d, const glm::vec3& forward);
