#include "battle/UnitTimings.h"

#include <array>

#include "platform/anim/AnimatorController.h"

namespace {

// kind: attack, impact | shot, release | skill, impact | death
constexpr std::array<UnitClipTimes, 6> kTimes = {{
    {0.60f, 0.30f, 0.60f, 0.35f, 0.90f, 0.45f, 1.20f},  // GeneralMelee
    {0.60f, 0.30f, 0.60f, 0.35f, 0.90f, 0.45f, 1.20f},  // GeneralRanged
    {0.55f, 0.28f, 0.55f, 0.30f, 0.90f, 0.45f, 1.00f},  // SoldierMelee
    {0.55f, 0.28f, 0.55f, 0.30f, 0.90f, 0.45f, 1.00f},  // SoldierRanged
    {0.70f, 0.35f, 0.70f, 0.40f, 0.90f, 0.45f, 1.00f},  // MonsterMelee
    {0.70f, 0.35f, 0.70f, 0.40f, 0.90f, 0.45f, 1.00f},  // MonsterRanged
}};
constexpr float kIdleLength = 1.5f, kRunLength = 0.7f, kVictoryLength = 1.0f;

bool IsGeneral(UnitKind k) { return k == UnitKind::GeneralMelee || k == UnitKind::GeneralRanged; }
bool Shoots(UnitKind k) { return k == UnitKind::SoldierRanged || k == UnitKind::MonsterRanged; }

std::shared_ptr<const AnimatorController> Build(UnitKind kind) {
  const UnitClipTimes& t = ClipTimes(kind);
  auto c = std::make_shared<AnimatorController>();
  c->AddState({"idle", kIdleLength, true});
  c->AddState({"run", kRunLength, true});
  c->AddState({"victory", kVictoryLength, true});
  c->AddState({"death", t.deathLength, false});
  // What each one-shot state is entered by, and the handler it calls at its moment.
  struct Shot {
    const char* state;
    const char* trigger;
    float length, at;
    const char* event;
  };
  std::vector<Shot> shots;
  if (IsGeneral(kind)) {
    shots = {{"attack", "Attack", t.attackLength, t.attackImpact, "AnimatorEvent_Attack"},
             {"attack2", "Attack2", t.shootLength, t.shootRelease, "AnimatorEvent_Attack2"},
             {"skill旋风斩", "旋风斩", t.skillLength, t.skillImpact, "AnimatorEvent_旋风斩"},
             {"skill横扫千军", "横扫千军", t.skillLength, t.skillImpact, "AnimatorEvent_横扫千军"},
             {"skill命疗术", "命疗术", t.skillLength, t.skillImpact, "AnimatorEvent_命疗术"}};
  } else if (Shoots(kind)) {
    shots = {{"attack", "Attack", t.shootLength, t.shootRelease, "AnimatorEvent_Attack2"}};
  } else {
    shots = {{"attack", "Attack", t.attackLength, t.attackImpact, "AnimatorEvent_Attack"}};
  }
  for (const Shot& s : shots) c->AddState({s.state, s.length, false, {{s.at, s.event}}});

  c->AddTransition({"*", "death", {AnimatorCondition::Trigger("Death")}});
  for (const char* from : {"idle", "run", "victory"})
    for (const Shot& s : shots) c->AddTransition({from, s.state, {AnimatorCondition::Trigger(s.trigger)}});
  for (const Shot& s : shots) c->AddTransition({s.state, "idle", {}, 1.0f});
  c->AddTransition({"idle", "victory", {AnimatorCondition::If("Victory")}});
  c->AddTransition({"run", "victory", {AnimatorCondition::If("Victory")}});
  c->AddTransition({"idle", "run", {AnimatorCondition::If("Run")}});
  c->AddTransition({"run", "idle", {AnimatorCondition::IfNot("Run")}});
  c->AddTransition({"victory", "run", {AnimatorCondition::If("Run")}});
  return c;
}

}  // namespace

const UnitClipTimes& ClipTimes(UnitKind kind) { return kTimes[static_cast<std::size_t>(kind)]; }

std::shared_ptr<const AnimatorController> ControllerFor(UnitKind kind) {
  // Built all at once on first use (a static's start is thread-safe): battles run on several
  // threads at a time and share these read-only controllers.
  static const std::array<std::shared_ptr<const AnimatorController>, 6> built = [] {
    std::array<std::shared_ptr<const AnimatorController>, 6> all;
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = Build(static_cast<UnitKind>(k));
    return all;
  }();
  return built[static_cast<std::size_t>(kind)];
}

bool IsAttackState(const std::string& s) { return s.rfind("attack", 0) == 0 || s.rfind("skill", 0) == 0; }
