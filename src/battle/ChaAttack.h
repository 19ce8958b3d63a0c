// A battle unit's combat: which attack it plays, what the attack does at its moment of
// impact, its current health, death, and the rewards an enemy pays when it dies.
//
// The attack decision fires an animation trigger; the clip calls one of the five
// AnimatorEvent_ handlers at its moment (UnitTimings). Each handler uses the target current
// at that moment, and does nothing once this unit itself is dead.
#pragma once

#include <string>

#include "battle/ChaCtl.h"
#include "platform/core/Component.h"
#include "state/Records.h"

class Animator;
class BattleContext;
class FightManager;

class ChaAttack : public Component {
  LEGIONS_COMPONENT(ChaAttack)
 public:
  ChaCtl* chaCtl = nullptr;
  Node* tfArrowPos = nullptr;
  Animator* animator = nullptr;
  Ref<DataCha> dataCha;  // set by the set-up right after the unit is spawned
  int currentHP = 0;
  int statsRow = -1;     // the unit's row of the battle's statistics, set with dataCha

  void OnCreate() override;
  void OnFirstFrame() override;

  void Attack总逻辑();
  void AnimatorEvent_Attack();
  void AnimatorEvent_Attack2();
  void AnimatorEvent_旋风斩();
  void AnimatorEvent_横扫千军();
  void AnimatorEvent_命疗术();
  void 普通攻击();
  void Death逻辑(ChaCtl& goTarget);
  void 掉落奖励(ChaCtl& goTarget);
  void UpdateTeamLefel(int value);

  int MaxHP() const;
  void Reflect(Fields& f) override;

 private:
  // Takes damage on target: the floating number (unless plain), the health bar, death.
  void Wound(ChaCtl& target, int damage, const std::string& outcome);
  void ShowNumber(ChaCtl& target, int damage, const std::string& outcome);
  bool Dead() const { return chaCtl && chaCtl->isDeath; }
  // The effect the caster's skill plays: its own from the content, else its action's.
  std::string SkillEffect(const std::string& actionEffect) const;
  // The battle's manager, while there is one.
  FightManager* Fight() const;
  bool ShowsNumbers() const;
  BattleContext* battle_ = nullptr;
};
