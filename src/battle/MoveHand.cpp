/*
 * Turns one stick reading per frame into a walk or a fight. Move fetches the reading and sets the
 * agent's destination; then a stick at rest hands the frame to AutoAttack, while a held one drops
 * goTarget. AutoAttack calls FindTarget when it has no living target, and otherwise closes in or
 * strikes. Steer switches this on by setting enabled.
 */
#include "battle/MoveHand.h"

#include <glm/geometric.hpp>

#include "battle/BattleContext.h"
#include "battle/ChaAttack.h"
#include "battle/UnitAgent.h"
#include "platform/anim/Animator.h"
#include "platform/core/Node.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Joystick.h"

void MoveHand::OnCreate() {
  chaCtl = node().Get<ChaCtl>();
  animator = node().Get<Animator>();
  agent = node().Get<UnitAgent>();
  joystick = world().FindComponent<Joystick>();
}

void MoveHand::Steer() {
  enabled = true;
  // A replay is watched: its general walks by the kept readings, the stick would do nothing.
  const BattleContext* battle = BattleOf(world());
  if (battle && battle->Replay()) return;
  if (joystick && !joystick->node().activeSelf()) joystick->node().SetActive(true);
}

void MoveHand::OnFrame(float dt) {
  if (!enabled || !chaCtl) return;
  // Counts while walking too, so a general that walked longer than attackSpeed can strike in its
  // first frame within reach.
  attackTime += dt;
  if (chaCtl->isDeath) {
    // Nothing is left to steer: the camera goes back to the overview as well.
    if (joystick && joystick->node().activeSelf()) joystick->node().SetActive(false);
    return;
  }
  if (agent) agent->FaceVelocity(dt);
  Move();
  if (horizontal == 0.0f && vertical == 0.0f) {
    if (animator) animator->SetBool("Run", false);
    AutoAttack();
  } else {
    if (animator) animator->SetBool("Run", true);
    if (agent) agent->SetEnabled(true);
    chaCtl->goTarget.Reset();
  }
}

// Must run before OnFrame looks at horizontal and vertical, which it refreshes.
void MoveHand::Move() {
  const Input& input = world().input();
  horizontal = input.joystickHorizontal;
  vertical = input.joystickVertical;
  // The window's battle keeps what the stick did, a replay walks by what it kept.
  if (BattleContext* battle = BattleOf(world())) battle->StickAt(steps_++, horizontal, vertical);
  if (!agent) return;
  agent->SetEnabled(true);
  // A released stick gives the general's own position, so it stops; AutoAttack may then replace
  // that with the target's. At (3, 0, 5) a stick of (0.6, 0.8) aims at (3.6, 0, 5.8).
  if (chaCtl->isCanMove) agent->SetDestination(chaCtl->Position() + glm::vec3(horizontal, 0.0f, vertical));
}

void MoveHand::AutoAttack() {
  ChaCtl* target = chaCtl->goTarget.Get();
  if (!target || target->isDeath) {
    // A target found here is acted on from the next frame.
    FindTarget();
    return;
  }
  glm::vec3 d = target->Position() - chaCtl->Position();
  // Flattened so the general turns without tilting; with no ground distance left there is no
  // direction, and the old rotation stays.
  d.y = 0.0f;
  if (glm::dot(d, d) > 0.0f) node().rotation = Transform::LookRotation(d);
  if (agent) agent->SetEnabled(true);
  const ChaAttack* self = chaCtl->chaAttack;
  if (!self || !self->dataCha) return;
  if (glm::distance(chaCtl->Position(), target->Position()) > self->dataCha->attackDistance) {
    if (animator) animator->SetBool("Run", true);
    if (agent && chaCtl->isCanMove) agent->SetDestination(target->Position());
  } else {
    if (animator) animator->SetBool("Run", false);
    if (agent) agent->SetEnabled(false);
    if (attackTime >= self->dataCha->attackSpeed) {
      attackTime = 0.0f;
      chaCtl->chaAttack->Attack总逻辑();
    }
  }
}

void MoveHand::FindTarget() {
  listGo范围内敌人.clear();
  if (PhysicsWorld* physics = world().Service<PhysicsWorld>())
    for (BoxCollider* c : physics->OverlapSphere(chaCtl->Position(), kSearchRadius, chaCtl->layerMask))
      if (ChaCtl* u = c->node().Get<ChaCtl>()) listGo范围内敌人.push_back(RefOf(*u));
  chaCtl->goTarget = listGo范围内敌人.empty() ? UnitRef() : ChaCtl::GetTarget(chaCtl->Position(), listGo范围内敌人);
}
