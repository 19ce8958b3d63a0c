/*
 * Ties a unit to the other parts of its node and to the opposing side's list, then answers who is
 * nearest and who still lives. Creation picks that list from the unit's side and the battle's
 * manager, so both must be set by then. The first frame may hand the unit over to manual steering.
 * Searches read positions through a shortcut that holds while the parents stay untransformed.
 */
#include "battle/ChaCtl.h"

#include <bit>
#include <cstdint>

#include "battle/ChaAttack.h"
#include "battle/ChaHealthBar.h"
#include "battle/FightManager.h"
#include "battle/MoveAuto.h"
#include "battle/MoveHand.h"
#include "battle/OpponentIndex.h"
#include "battle/TargetRules.h"
#include "battle/UnitAgent.h"
#include "platform/anim/Animator.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "battle/BattleContext.h"

UnitRef RefOf(const ChaCtl& c) { return MakeHandle(c); }

void ChaCtl::OnCreate() {
  if (Node* bar = node().Find("Canvas_HealthBar")) chaHealthBar = bar->Get<ChaHealthBar>();
  damageTf = node().Find("DamagePos");
  chaAttack = node().Get<ChaAttack>();
  moveAuto = node().Get<MoveAuto>();
  moveHand = node().Get<MoveHand>();
  agent = node().Get<UnitAgent>();
  animator = node().Get<Animator>();
  collider = node().Get<BoxCollider>();
  isCanMove = true;
  // Starts at the unit's own empty list, so without a manager or a known side a search finds
  // nobody instead of meeting a null pointer.
  listGo军队 = &noOpponents_;
  const BattleContext* battle = BattleOf(world());
  if (FightManager* fm = battle ? battle->fight : nullptr) {
    if (type == "我军") {
      listGo军队 = &fm->list敌军;
      opponents = &fm->index敌军;
    } else if (type == "敌军") {
      listGo军队 = &fm->list我军;
      opponents = &fm->index我军;
    }
  }
}

void ChaCtl::OnFirstFrame() {
  const BattleContext* battle = BattleOf(world());
  const OptStr followed = battle ? battle->records.camera跟随哪个武将 : OptStr();
  if (followed && *followed == node().name && moveHand) {
    moveHand->Steer();
    // Steering by hand switches automatic movement off, or both would drive the same unit.
    if (moveAuto) moveAuto->enabled = false;
  }
}

namespace {

// Whether the node stands at the origin (either zero), unturned and unscaled, tested on the
// bits: each float equals 0 or 1 exactly when its bits say so.
bool AtOrigin(const Node& n) {
  constexpr std::uint32_t kOne = 0x3f800000u, kMagnitude = 0x7fffffffu;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const glm::vec3 &p = n.position, &s = n.scale;
  const glm::quat& q = n.rotation;
  // One OR gathers six values, so a set bit in any of them shows; the mask then drops the sign,
  // letting -0 (0x80000000) pass. A w of -1 is the same rotation but fails, which merely costs the
  // matrix path.
  const std::uint32_t zeros = bits(p.x) | bits(p.y) | bits(p.z) | bits(q.x) | bits(q.y) | bits(q.z);
  return (zeros & kMagnitude) == 0 && bits(q.w) == kOne && bits(s.x) == kOne && bits(s.y) == kOne && bits(s.z) == kOne;
}

}  // namespace

glm::vec3 ChaCtl::Position() const {
  // Units stand under holders at the origin: their own position is their world position,
  // without the matrices (the nearest-unit search asks for it about a hundred times a unit).
  for (const Node* p = node().parent(); p; p = p->parent())
    if (!AtOrigin(*p)) return node().WorldPosition();
  return node().position;
}

bool ChaCtl::Living(const UnitRef& u) {
  const ChaCtl* c = u.Get();
  return c && !c->isDeath;
}

UnitRef ChaCtl::GetTarget(const glm::vec3& self, const UnitList& list) {
  // The position callback dereferences without a test, so it relies on running only for entries
  // the first callback accepted.
  const int i = NearestIndex(
      self, list.size(), [&](std::size_t k) { return static_cast<bool>(list[k]); },
      [&](std::size_t k) { return list[k].Get()->Position(); });
  return i < 0 ? UnitRef() : list[static_cast<std::size_t>(i)];
}

UnitRef ChaCtl::NearestOpponent() {
  if (!opponents) return GetTarget(Position(), *listGo军队);
  return opponents->Nearest(Position(), *listGo军队, world().FrameCount());
}

void ChaCtl::Reflect(Fields& f) {
  f("chaHealthBar", chaHealthBar)("damageTf", damageTf)("type", type)("goTarget", goTarget)("isCanMove", isCanMove)(
      "isDeath", isDeath);
}
