/*
 * Builds a unit kind's animation state machine from the content's clip timings. The kind decides
 * which one-shot states exist; each gets a state with an event at its moment, entries from the
 * three looping states and a way back to idle. IsAttackState recognises those states by name
 * prefix, so a new one must begin with "attack" or "skill" to hold the movement lock.
 */
#include "battle/UnitTimings.h"

#include <array>

#include "platform/anim/AnimatorController.h"
#include "state/Content.h"

namespace {

bool IsGeneral(UnitKind k) { return k == UnitKind::GeneralMelee || k == UnitKind::GeneralRanged; }
bool Shoots(UnitKind k) { return k == UnitKind::SoldierRanged || k == UnitKind::MonsterRanged; }

}  // namespace

std::shared_ptr<const AnimatorController> ControllerFor(const Content& content, UnitKind kind) {
  // The enum value is the index, so content.clips must follow the order of UnitKind.
  const ClipTiming& t = content.clips[static_cast<std::size_t>(kind)];
  auto c = std::make_shared<AnimatorController>();
  c->AddState({"idle", content.idleClip, true});
  c->AddState({"run", content.runClip, true});
  c->AddState({"victory", content.victoryClip, true});
  c->AddState({"death", t.death, false});
  // What each one-shot state is entered by, and the handler it calls at its moment.
  struct Shot {
    const char* state;
    const char* trigger;
    float length, at;
    const char* event;
  };
  std::vector<Shot> shots;
  if (IsGeneral(kind)) {
    shots = {{"attack", "Attack", t.attack, t.attackImpact, "AnimatorEvent_Attack"},
             {"attack2", "Attack2", t.shot, t.shotRelease, "AnimatorEvent_Attack2"},
             {"skill旋风斩", "旋风斩", t.skill, t.skillImpact, "AnimatorEvent_旋风斩"},
             {"skill横扫千军", "横扫千军", t.skill, t.skillImpact, "AnimatorEvent_横扫千军"},
             {"skill命疗术", "命疗术", t.skill, t.skillImpact, "AnimatorEvent_命疗术"}};
  } else if (Shoots(kind)) {
    // A shooter with a single attack still answers to the "Attack" trigger, but uses the shot's
    // timing and calls the Attack2 handler.
    shots = {{"attack", "Attack", t.shot, t.shotRelease, "AnimatorEvent_Attack2"}};
  } else {
    shots = {{"attack", "Attack", t.attack, t.attackImpact, "AnimatorEvent_Attack"}};
  }
  for (const Shot& s : shots) c->AddState({s.state, s.length, false, {{s.at, s.event}}});

  c->AddTransition({"*", "death", {AnimatorCondition::Trigger("Death")}});
  for (const char* from : {"idle", "run", "victory"})
    for (const Shot& s : shots) c->AddTransition({from, s.state, {AnimatorCondition::Trigger(s.trigger)}});
  // No condition, only an exit time of 1.0: the clip plays through once before idle.
  for (const Shot& s : shots) c->AddTransition({s.state, "idle", {}, 1.0f});
  c->AddTransition({"idle", "victory", {AnimatorCondition::If("Victory")}});
  c->AddTransition({"run", "victory", {AnimatorCondition::If("Victory")}});
  c->AddTransition({"idle", "run", {AnimatorCondition::If("Run")}});
  c->AddTransition({"run", "idle", {AnimatorCondition::IfNot("Run")}});
  c->AddTransition({"victory", "run", {AnimatorCondition::If("Run")}});
  return c;
}

bool IsAttackState(const std::string& s) { return s.rfind("attack", 0) == 0 || s.rfind("skill", 0) == 0; }
