// An arrow: flies a fixed 0.05 arena units a step along its own forward, attached to the
// shooter's arrow anchor, for at most 2 seconds. Touching a unit of the other side makes
// the shooter's normal hit land (on the shooter's current target: the arrow only times it)
// and removes the arrow; anything else it touches is flown through.
#pragma once

#include <string>

#include "platform/core/Component.h"

class ChaAttack;

class ArrowCtl : public Component {
  LEGIONS_COMPONENT(ArrowCtl)
 public:
  static constexpr float kStep = 0.05f;   // arena units per simulation step, not per second
  static constexpr float kLifetime = 2.0f;

  ChaAttack* chaAttack = nullptr;  // the shooter; the arrow is in its subtree, so never outlives it
  std::string type;                // the shooter's side

  void SetData(ChaAttack* shooter, const std::string& side);
  void OnFirstFrame() override;
  void OnFrame(float dt) override;
  void OnContact(Node& other) override;
  void Reflect(Fields& f) override { f("type", type); }

 private:
  bool spent_ = false;
};
