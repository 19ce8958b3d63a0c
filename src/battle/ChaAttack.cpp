/*
 * Turns a unit's attack decision into damage, healing, arrows, deaths and rewards. Attack总逻辑 only
 * fires an animation trigger; the clip's events later call the handlers registered in OnCreate,
 * and these work out the numbers. Direct hits all pass through Wound, which updates statistics,
 * health and the bar and calls Death逻辑 when health runs out. Random choices draw on the battle's
 * own dice, so adding, dropping or reordering a draw changes how a seeded fight unfolds.
 */
#include "battle/ChaAttack.h"

#include <algorithm>

#include "battle/ArrowCtl.h"
#include "battle/BattleContext.h"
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
#include "state/Content.h"
#include "state/GameManager.h"

void ChaAttack::OnCreate() {
  battle_ = BattleOf(world());
  chaCtl = node().Get<ChaCtl>();
  animator = node().Get<Animator>();
  if (!animator) return;
  animator->OnEvent("AnimatorEvent_Attack", [this] { AnimatorEvent_Attack(); });
  animator->OnEvent("AnimatorEvent_Attack2", [this] { AnimatorEvent_Attack2(); });
  animator->OnEvent("AnimatorEvent_旋风斩", [this] { AnimatorEvent_旋风斩(); });
  animator->OnEvent("AnimatorEvent_横扫千军", [this] { AnimatorEvent_横扫千军(); });
  animator->OnEvent("AnimatorEvent_命疗术", [this] { AnimatorEvent_命疗术(); });
}

// Health is filled here and not in OnCreate because dataCha is assigned after the spawn; before
// that MaxHP is 0.
void ChaAttack::OnFirstFrame() { currentHP = MaxHP(); }

int ChaAttack::MaxHP() const { return dataCha ? Attr(*dataCha, attr::生命) : 0; }

void ChaAttack::Attack总逻辑() {
  if (!dataCha || !animator || !battle_ || !battle_->records.content) return;
  const std::string trigger = AttackTrigger(*battle_->records.content, node().tag, *dataCha, battle_->Dice());
  // An empty trigger means no attack is started this time.
  if (!trigger.empty()) animator->SetTrigger(trigger);
}

void ChaAttack::AnimatorEvent_Attack() {
  if (!Dead()) 普通攻击();
}

void ChaAttack::AnimatorEvent_Attack2() {
  // The target only has to be alive at the moment of release; no damage is worked out here. The
  // arrow gets this attacker and its side to work with.
  if (Dead() || !ChaCtl::Living(chaCtl->goTarget) || !tfArrowPos || !Fight()) return;
  Node& arrow = world().Spawn(Fight()->itemArrow, tfArrowPos);
  if (auto* a = arrow.Get<ArrowCtl>()) a->SetData(this, chaCtl->type);
}

void ChaAttack::普通攻击() {
  if (!dataCha || !battle_) return;
  ChaCtl* t = chaCtl->goTarget.Get();
  if (!t || t->isDeath || !t->chaAttack || !t->chaAttack->dataCha) return;
  const HitResult hit = ResolveHit(*dataCha, *t->chaAttack->dataCha, battle_->Dice());
  // Dodges and blocks are credited to the defender's row, each comparison adding 0 or 1. At may
  // give null, for instance for a unit without a row.
  if (UnitStats* s = battle_->stats.At(t->chaAttack->statsRow)) {
    s->dodges += hit.outcome == k闪避;
    s->blocks += hit.outcome == k格挡;
  }
  Wound(*t, hit.damage, hit.outcome);
}

std::string ChaAttack::SkillEffect(const std::string& actionEffect) const {
  // Only the first skill in the list decides the effect; if the content names a template the world
  // does not have, the action's own effect is used.
  const Ref<DataGoods> skill = dataCha && dataCha->listSkill && !dataCha->listSkill->empty() ? (*dataCha->listSkill)[0] : nullptr;
  if (skill && skill->name)
    if (std::string own = SkillEffectTemplate(*skill->name); world().HasTemplate(own)) return own;
  return actionEffect;
}

void ChaAttack::AnimatorEvent_旋风斩() {
  if (Dead() || !dataCha || !Fight()) return;
  world().Destroy(world().Spawn(SkillEffect(Fight()->itemSkill旋风斩), &node()), 1.0f);
  PhysicsWorld* physics = world().Service<PhysicsWorld>();
  if (!physics) return;
  // Strikes the living units in the radius that the layer mask lets through, whatever the current
  // target is, and works out the damage for each one separately.
  for (BoxCollider* c : physics->OverlapSphere(node().WorldPosition(), kWhirlwindRadius, chaCtl->layerMask)) {
    ChaCtl* u = c->node().Get<ChaCtl>();
    if (!u || u->isDeath || !u->chaAttack || !u->chaAttack->dataCha) continue;
    Wound(*u, WhirlwindDamage(*dataCha, *u->chaAttack->dataCha), k主动技能);
  }
}

void ChaAttack::AnimatorEvent_横扫千军() {
  if (Dead() || !dataCha || !Fight()) return;
  ChaCtl* t = chaCtl->goTarget.Get();
  if (!t || t->isDeath || !t->chaAttack || !t->chaAttack->dataCha) return;
  Node& effect = world().Spawn(SkillEffect(Fight()->itemSkill横扫千军));
  // Placed at the target's position but not attached to it, so the effect stays where the blow
  // landed.
  effect.position = t->Position();
  world().Destroy(effect, 1.0f);
  Wound(*t, SweepDamage(*dataCha, *t->chaAttack->dataCha), k主动技能);
}

void ChaAttack::AnimatorEvent_命疗术() {
  if (Dead() || !dataCha || !Fight()) return;
  world().Destroy(world().Spawn(SkillEffect(Fight()->itemSkill命疗术), &node()), 1.0f);
  const int heal = HealAmount(*dataCha);
  const int before = currentHP;
  currentHP = AfterHeal(currentHP, heal, MaxHP());
  // The statistics count health really gained, while the number on screen shows the full heal:
  // going from 90 to 100 on a heal of 30 records 10 and displays 30.
  if (UnitStats* s = battle_->stats.At(statsRow)) s->heals += std::max(0, currentHP - before);
  if (chaCtl->damageTf && ShowsNumbers()) {
    Node& number = world().Spawn(Fight()->itemDamage, chaCtl->damageTf);
    if (auto* d = number.Get<Damage飘字>()) d->SetDamageFor命疗术(heal);
  }
  if (chaCtl->chaHealthBar) chaCtl->chaHealthBar->UpdateHealthBar(currentHP, MaxHP());
}

void ChaAttack::ShowNumber(ChaCtl& target, int damage, const std::string& outcome) {
  // An empty outcome marks a plain hit, which shows no number.
  if (outcome.empty() || !target.damageTf || !Fight() || !ShowsNumbers()) return;
  Node& number = target.world().Spawn(Fight()->itemDamage, target.damageTf);
  if (auto* d = number.Get<Damage飘字>()) d->SetDamage(damage, outcome, target.type);
}

// The target must be alive and have its chaAttack: the callers here check both, since wounding a
// dead unit again would run its death and rewards twice. Damage is recorded in full even beyond
// the health left, so 25 damage to a unit with 10 health adds 25 to both rows.
void ChaAttack::Wound(ChaCtl& t, int damage, const std::string& outcome) {
  ShowNumber(t, damage, outcome);
  ChaAttack& ta = *t.chaAttack;
  if (battle_ && damage > 0) {
    if (UnitStats* s = battle_->stats.At(statsRow)) s->dealt += damage;
    if (UnitStats* s = battle_->stats.At(ta.statsRow)) s->taken += damage;
  }
  ta.currentHP = AfterDamage(ta.currentHP, damage);
  if (t.chaHealthBar) t.chaHealthBar->UpdateHealthBar(ta.currentHP, ta.MaxHP());
  if (ta.currentHP <= 0) Death逻辑(t);
}

void ChaAttack::Death逻辑(ChaCtl& t) {
  掉落奖励(t);
  if (battle_)
    if (UnitStats* s = battle_->stats.At(statsRow)) ++s->kills;
  // From here on the isDeath checks keep other attackers from hitting the unit while its node
  // remains for the death animation.
  t.isDeath = true;
  if (t.animator) t.animator->SetTrigger("Death");
  if (t.collider) t.collider->enabled = false;
  if (t.agent) {
    t.agent->SetEnabled(false);
    t.agent->SetObstacleEnabled(false);
  }
  // This is the killer's list of opponents, so it must be the one that holds the victim. The unit
  // leaves it now, ahead of its node, which is destroyed 1.5 seconds later.
  UnitList& side = *chaCtl->listGo军队;
  const UnitRef ref = RefOf(t);
  side.erase(std::remove(side.begin(), side.end(), ref), side.end());
  world().Destroy(t.node(), 1.5f);
}

void ChaAttack::掉落奖励(ChaCtl& t) {
  // Only units tagged Enemy or BOSS pay; the death of any other unit gives nothing.
  if (!battle_ || !battle_->records.content || (t.node().tag != "Enemy" && t.node().tag != "BOSS")) return;
  BattleRecords& r = battle_->records;
  const FloorReward reward = RewardForFloor(*r.content, r.层数);
  DataPlayer& player = *r.player;
  player.money = SaturatingAdd(player.money, reward.reward);
  // The same reward amount is paid twice over, once as money and once as the team's progress.
  UpdateTeamLefel(reward.reward);
  Ref<DataGoods> chest = RollChest(reward, r.listEquipType种类, battle_->Dice());
  if (chest) r.listDataGoods临时->push_back(chest);
  if (Fight() && Fight()->moTaPanel) Fight()->moTaPanel->RefreshUI(reward.reward, reward.reward, chest ? 1 : 0);
}

void ChaAttack::UpdateTeamLefel(int value) {
  // The leading :: is needed because the member of the same name hides the free function.
  if (battle_ && battle_->records.content) ::UpdateTeamLefel(*battle_->records.content, *battle_->records.player, value);
}

// Floating numbers are for someone watching: a battle fought alone (sweep, forecast, the
// headless summary) makes none, which spares it a node tree per hit and changes no outcome.
bool ChaAttack::ShowsNumbers() const { return battle_ && battle_->Window(); }

FightManager* ChaAttack::Fight() const { return battle_ ? battle_->fight : nullptr; }

void ChaAttack::Reflect(Fields& f) { f("currentHP", currentHP)("tfArrowPos", tfArrowPos); }
