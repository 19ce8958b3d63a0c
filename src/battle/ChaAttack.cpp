#include "battle/ChaAttack.h"

#include <algorithm>

#include "battle/ArrowCtl.h"
#include "battle/ChaHealthBar.h"
#include "battle/CombatRules.h"
#include "battle/Damage飘字.h"
#include "battle/FightManager.h"
#include "battle/MoTaPanel.h"
#include "battle/RewardRules.h"
#include "battle/UnitAgent.h"
#include "platform/anim/Animator.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "state/DataManager.h"
#include "state/GameManager.h"

Rng& BattleDice() { return Rng::Engine(); }

void ChaAttack::OnCreate() {
  chaCtl = node().Get<ChaCtl>();
  animator = node().Get<Animator>();
  if (!animator) return;
  animator->OnEvent("AnimatorEvent_Attack", [this] { AnimatorEvent_Attack(); });
  animator->OnEvent("AnimatorEvent_Attack2", [this] { AnimatorEvent_Attack2(); });
  animator->OnEvent("AnimatorEvent_旋风斩", [this] { AnimatorEvent_旋风斩(); });
  animator->OnEvent("AnimatorEvent_横扫千军", [this] { AnimatorEvent_横扫千军(); });
  animator->OnEvent("AnimatorEvent_命疗术", [this] { AnimatorEvent_命疗术(); });
}

void ChaAttack::OnFirstFrame() { currentHP = MaxHP(); }

int ChaAttack::MaxHP() const { return dataCha ? Attr(*dataCha, attr::生命) : 0; }

void ChaAttack::Attack总逻辑() {
  if (!dataCha || !animator) return;
  const std::string trigger = AttackTrigger(node().tag, *dataCha, BattleDice());
  if (!trigger.empty()) animator->SetTrigger(trigger);
}

void ChaAttack::AnimatorEvent_Attack() {
  if (!Dead()) 普通攻击();
}

void ChaAttack::AnimatorEvent_Attack2() {
  if (Dead() || !ChaCtl::Living(chaCtl->goTarget) || !tfArrowPos || !FightManager::Instance) return;
  Node& arrow = world().Spawn(FightManager::Instance->itemArrow, tfArrowPos);
  if (auto* a = arrow.Get<ArrowCtl>()) a->SetData(this, chaCtl->type);
}

void ChaAttack::普通攻击() {
  if (!dataCha) return;
  ChaCtl* t = chaCtl->goTarget.Get();
  if (!t || t->isDeath || !t->chaAttack || !t->chaAttack->dataCha) return;
  const HitResult hit = ResolveHit(*dataCha, *t->chaAttack->dataCha, BattleDice());
  Wound(*t, hit.damage, hit.outcome);
}

void ChaAttack::AnimatorEvent_旋风斩() {
  if (Dead() || !dataCha || !FightManager::Instance) return;
  world().Destroy(world().Spawn(FightManager::Instance->itemSkill旋风斩, &node()), 1.0f);
  PhysicsWorld* physics = world().Service<PhysicsWorld>();
  if (!physics) return;
  for (BoxCollider* c : physics->OverlapSphere(node().WorldPosition(), kWhirlwindRadius, chaCtl->layerMask)) {
    ChaCtl* u = c->node().Get<ChaCtl>();
    if (!u || u->isDeath || !u->chaAttack || !u->chaAttack->dataCha) continue;
    Wound(*u, WhirlwindDamage(*dataCha, *u->chaAttack->dataCha), k主动技能);
  }
}

void ChaAttack::AnimatorEvent_横扫千军() {
  if (Dead() || !dataCha || !FightManager::Instance) return;
  ChaCtl* t = chaCtl->goTarget.Get();
  if (!t || t->isDeath || !t->chaAttack || !t->chaAttack->dataCha) return;
  Node& effect = world().Spawn(FightManager::Instance->itemSkill横扫千军);
  effect.position = t->Position();
  world().Destroy(effect, 1.0f);
  Wound(*t, SweepDamage(*dataCha, *t->chaAttack->dataCha), k主动技能);
}

void ChaAttack::AnimatorEvent_命疗术() {
  if (Dead() || !dataCha || !FightManager::Instance) return;
  world().Destroy(world().Spawn(FightManager::Instance->itemSkill命疗术, &node()), 1.0f);
  const int heal = HealAmount(*dataCha);
  currentHP = AfterHeal(currentHP, heal, MaxHP());
  if (chaCtl->damageTf) {
    Node& number = world().Spawn(FightManager::Instance->itemDamage, chaCtl->damageTf);
    if (auto* d = number.Get<Damage飘字>()) d->SetDamageFor命疗术(heal);
  }
  if (chaCtl->chaHealthBar) chaCtl->chaHealthBar->UpdateHealthBar(currentHP, MaxHP());
}

void ChaAttack::ShowNumber(ChaCtl& target, int damage, const std::string& outcome) {
  if (outcome.empty() || !target.damageTf || !FightManager::Instance) return;
  Node& number = target.world().Spawn(FightManager::Instance->itemDamage, target.damageTf);
  if (auto* d = number.Get<Damage飘字>()) d->SetDamage(damage, outcome, target.type);
}

void ChaAttack::Wound(ChaCtl& t, int damage, const std::string& outcome) {
  ShowNumber(t, damage, outcome);
  ChaAttack& ta = *t.chaAttack;
  ta.currentHP = AfterDamage(ta.currentHP, damage);
  if (t.chaHealthBar) t.chaHealthBar->UpdateHealthBar(ta.currentHP, ta.MaxHP());
  if (ta.currentHP <= 0) Death逻辑(t);
}

void ChaAttack::Death逻辑(ChaCtl& t) {
  掉落奖励(t);
  t.isDeath = true;
  if (t.animator) t.animator->SetTrigger("Death");
  if (t.collider) t.collider->enabled = false;
  if (t.agent) {
    t.agent->SetEnabled(false);
    t.agent->SetObstacleEnabled(false);
  }
  UnitList& side = *chaCtl->listGo军队;
  const UnitRef ref = RefOf(t);
  side.erase(std::remove(side.begin(), side.end(), ref), side.end());
  world().Destroy(t.node(), 1.5f);
}

void ChaAttack::掉落奖励(ChaCtl& t) {
  if (t.node().tag != "Enemy" && t.node().tag != "BOSS") return;
  DataManager& dm = *DataManager::Instance;
  const FloorReward reward = RewardForFloor(dm.层数);
  DataPlayer& player = dm.Player();
  player.money = SaturatingAdd(player.money, reward.reward);
  UpdateTeamLefel(reward.reward);
  Ref<DataGoods> chest = RollChest(reward, dm.listEquipType种类, BattleDice());
  if (chest) dm.listDataGoods临时->push_back(chest);
  if (FightManager::Instance && FightManager::Instance->moTaPanel)
    FightManager::Instance->moTaPanel->RefreshUI(reward.reward, reward.reward, chest ? 1 : 0);
}

void ChaAttack::UpdateTeamLefel(int value) { ::UpdateTeamLefel(DataManager::Instance->Player(), value); }

void ChaAttack::Reflect(Fields& f) { f("currentHP", currentHP)("tfArrowPos", tfArrowPos); }
