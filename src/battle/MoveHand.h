// Joystick movement of the general the player steers: while the stick is held the general
// walks in its direction (right is +x, up is +z, whatever the camera does) and drops its
// target; released, it fights on its own against opponents within 10 units.
#pragma once

#include <vector>

#include "battle/ChaCtl.h"
#include "platform/core/Component.h"

class Joystick;

class MoveHand : public Component {
  LEGIONS_COMPONENT(MoveHand)
 public:
  static constexpr float kSearchRadius = 10.0f;

  bool enabled = false;  // on for the followed general only
  ChaCtl* chaCtl = nullptr;
  Animator* animator = nullptr;
  UnitAgent* agent = nullptr;
  float attackTime = 0.0f;
  float horizontal = 0.0f;
  float vertical = 0.0f;
  Joystick* joystick = nullptr;  // the battle screen's stick, shown while this general is steered
  std::vector<UnitRef> listGo范围内敌人;

  void OnCreate() override;
  // Hands the general to the player: the stick shows, the AI lets go.
  void Steer();
  void OnFrame(float dt) override;
  void Move();
  void AutoAttack();
  void FindTarget();
  void Reflect(Fields& f) override {
    f("enabled", enabled)("attackTime", attackTime)("horizontal", horizontal)("vertical", vertical);
  }

 private:
  int steps_ = 0;  // steps walked by the stick, the index of its kept readings
};
